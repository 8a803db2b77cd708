#include "encoder_link/core/KeptOutput.h"

#include <algorithm>

bool KeptOutput::MakeRoom() {
    if (Unread() >= limit_) {
        return false; // the encoder waits in the pipe for the tool
    }
    const std::size_t needed = bytes_.size() + readSize_;
    if (needed <= bytes_.capacity()) {
        return true;
    }
    if (start_ > 0) {
        // What is read goes first: the unread part moves to the front.
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
        if (bytes_.size() + readSize_ <= bytes_.capacity()) {
            return true;
        }
    }
    // Doubling, so that a flood costs few copies, but never past the bound.
    const std::size_t grown =
        std::max(bytes_.size() + readSize_, std::min(2 * bytes_.capacity(), MostMemory()));
    bytes_.reserve(grown);
    return true;
}

void KeptOutput::Append(const char* bytes, std::size_t size) noexcept {
    bytes_.insert(bytes_.end(), bytes, bytes + size); // within the room made
}

void KeptOutput::Consume(std::size_t size) noexcept {
    start_ += std::min(size, Unread());
    if (Unread() == 0) {
        Clear();
    }
}

void KeptOutput::Clear() noexcept {
    std::vector<char>().swap(bytes_);
    start_ = 0;
}
