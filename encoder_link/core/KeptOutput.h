#pragma once
// What the link keeps of the encoder's output while the run cannot handle it
// (a box is open): bytes in the order they came, handed out from the front.
// A box may open while the last one's output still drains, so the bound is
// on the memory, read bytes included: what is read goes before the store
// grows, and the store never grows past the bound and one read.

#include <cstddef>
#include <vector>

class KeptOutput {
  public:
    // At most `limit` unread bytes are kept, and then one read more, of at
    // most `readSize` bytes.
    KeptOutput(std::size_t limit, std::size_t readSize) : limit_(limit), readSize_(readSize) {}

    // Whether one more read may be kept; if so, room is made for it, so that
    // the Append that follows cannot fail. Throws std::bad_alloc.
    bool MakeRoom();
    // At most one read's bytes, after a MakeRoom that said yes.
    void Append(const char* bytes, std::size_t size) noexcept;

    std::size_t Unread() const { return bytes_.size() - start_; }
    const char* Front() const { return bytes_.data() + start_; }
    // Hands out `size` of the unread bytes; once all are read, the memory
    // goes back.
    void Consume(std::size_t size) noexcept;
    void Clear() noexcept;

    // What the store takes of memory now, in bytes.
    std::size_t Memory() const { return bytes_.capacity(); }
    std::size_t MostMemory() const { return limit_ + readSize_; }

  private:
    std::size_t limit_;
    std::size_t readSize_;
    std::vector<char> bytes_;
    std::size_t start_ = 0; // of the unread bytes
};
