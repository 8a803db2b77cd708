#include "encoder_link/core/EncoderMessage.h"

#include "encoder_link/core/QuotedLine.h"

#include <cstdint>
#include <cwchar>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace {

// Upper case for the command word: the catalogue is plain ASCII, so only
// ASCII letters need folding; other characters can never match a command.
// Replaces the text, reusing its memory.
void SetUpperAscii(std::wstring& target, const wchar_t* text, std::size_t length) {
    if (target.size() != length) {
        target.resize(length); // the library's call only when the length changes
    }
    wchar_t* const out = &target[0];
    for (std::size_t i = 0; i < length; ++i) {
        // Without a branch, which would mispredict at every command in lower case.
        const wchar_t c = text[i];
        const bool lower = static_cast<unsigned>(c) - L'a' < 26u;
        out[i] = static_cast<wchar_t>(c - (lower ? L'a' - L'A' : 0));
    }
}

// Bit i set where text[i] is a blank, for `count` characters up to 32.
uint32_t BlankMask(const wchar_t* text, std::size_t count) {
    uint32_t blanks = 0;
    if (count == 32) {
        // A fixed count lets the compiler unroll it into constant shifts.
        for (std::size_t i = 0; i < 32; ++i) {
            blanks |= static_cast<uint32_t>(text[i] == L' ') << i;
        }
        return blanks;
    }
    for (std::size_t i = 0; i < count; ++i) {
        blanks |= static_cast<uint32_t>(text[i] == L' ') << i;
    }
    return blanks;
}

// Position of the first CR LF at or after `from`, or npos.
std::size_t FindCrLf(const wchar_t* text, std::size_t size, std::size_t from) {
    while (from < size) {
        const void* found = std::wmemchr(text + from, L'\r', size - from);
        if (found == nullptr) {
            return std::wstring::npos;
        }
        const std::size_t cr = static_cast<const wchar_t*>(found) - text;
        if (cr + 1 < size && text[cr + 1] == L'\n') {
            return cr;
        }
        from = cr + 1; // a lone CR is part of the line; a CR last waits for its LF
    }
    return std::wstring::npos;
}

// Index of the lowest set bit of `bits`, which is not 0.
int LowestBit(uint32_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
    _BitScanForward(&index, bits);
    return static_cast<int>(index);
#else
    return __builtin_ctz(bits);
#endif
}

} // namespace

void ParseMessage(std::wstring_view strLine, EncoderMessage& message) {
    message.Line = strLine;
    message.Args.clear(); // the views reuse the array's memory
    const wchar_t* const text = strLine.data();
    const std::size_t n = strLine.size();
    // The blanks of 32 characters at a time become the bits of a mask, with
    // no branch per character: a loop that stops at each blank mispredicts
    // there, and that was most of the time a PROGRESS line took.
    bool inCommand = true;
    std::size_t start = 0; // of the word the next blank ends
    for (std::size_t chunk = 0; chunk < n; chunk += 32) {
        const std::size_t count = n - chunk < 32 ? n - chunk : 32;
        for (uint32_t blanks = BlankMask(text + chunk, count); blanks != 0; blanks &= blanks - 1) {
            const std::size_t blank = chunk + static_cast<std::size_t>(LowestBit(blanks));
            if (inCommand) {
                SetUpperAscii(message.Command, text, blank);
                inCommand = false;
            } else if (text[start] == L':') {
                break; // runs to the end of the line, blanks and all
            } else {
                message.Args.emplace_back(text + start, blank - start);
            }
            start = blank + 1;
        }
        if (!inCommand && start < n && text[start] == L':') {
            break;
        }
    }
    if (inCommand) {
        SetUpperAscii(message.Command, text, n); // a line without a blank is all command
    } else if (start < n) {
        if (text[start] == L':') {
            message.Args.emplace_back(text + start + 1, n - start - 1);
        } else {
            message.Args.emplace_back(text + start, n - start);
        }
    }
    message.ArgCount = static_cast<int32_t>(message.Args.size());
}

EncoderMessage ParseMessage(std::wstring_view strLine) {
    EncoderMessage message;
    ParseMessage(strLine, message);
    return message;
}

void MakeEmptyArray(std::vector<std::wstring_view>& lines) {
    lines.clear();
}

void LineFramer::Clear() {
    pending_.clear();
    joined_.clear();
    overlong_.clear();
}

bool LineFramer::Overlong(std::wstring_view start) {
    overlong_ = L"The encoder sent a line that grew past 1 MiB without CR LF, beginning " +
                QuotedLine(start) + L".";
    // Its memory goes back at once.
    std::wstring().swap(pending_);
    std::wstring().swap(joined_);
    return true;
}

void LineFramer::TakeLines(std::wstring_view received, std::vector<std::wstring_view>& lines) {
    MakeEmptyArray(lines);
    if (!overlong_.empty()) {
        return;
    }
    const wchar_t* const text = received.data();
    const std::size_t size = received.size();
    // Lines are views straight into the received text: copying a large read
    // into `pending_` first would cost a second pass and fresh memory for all of it.
    std::size_t start = 0;
    if (!pending_.empty()) {
        // The first line began in earlier text; a CR at the end of what was
        // pending may pair with an LF that just came.
        if (pending_.back() == L'\r' && size > 0 && text[0] == L'\n') {
            pending_.pop_back();
            start = 1;
        } else {
            const std::size_t end = FindCrLf(text, size, 0);
            if (end == std::wstring::npos) {
                // One more character for a CR last, whose LF may still come.
                if (pending_.size() + size > kLongestLine + 1) {
                    Overlong(pending_);
                    return;
                }
                pending_.append(received);
                return;
            }
            pending_.append(text, end);
            start = end + 2;
        }
        if (pending_.size() > kLongestLine) {
            Overlong(pending_);
            return;
        }
        joined_.swap(pending_); // `pending_` keeps the other buffer's memory for the tail
        pending_.clear();
        lines.emplace_back(joined_);
    }
    for (std::size_t cr = FindCrLf(text, size, start); cr != std::wstring::npos;
         cr = FindCrLf(text, size, start)) {
        if (cr - start > kLongestLine) {
            Overlong(received.substr(start, cr - start));
            return;
        }
        lines.emplace_back(text + start, cr - start);
        start = cr + 2;
    }
    if (size - start > kLongestLine + 1) {
        Overlong(received.substr(start));
        return;
    }
    pending_.assign(text + start, size - start);
}
