#include "encoder_link/core/EncoderMessage.h"

#include "encoder_link/core/LinkText.h"
#include "encoder_link/core/TextScan.h"

#include <cstdint>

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

} // namespace

void ParseMessage(std::wstring_view strLine, EncoderMessage& message) {
    message.Line = strLine;
    message.Args.clear(); // the views reuse the array's memory
    const wchar_t* const text = strLine.data();
    const std::size_t n = strLine.size();
    // The marks of 16 characters at a time, in 32-bit masks (one register in
    // either build): words are split at the bits, with no branch per
    // character. (Masks of 64 characters, two registers each in the 32-bit
    // build, took half as long again there.)
    std::size_t block = 0;
    WordMarks marks = TextScan::MarksOf16(strLine, 0);
    // The command: up to the first blank, or all of a line without one.
    while (marks.Blanks == 0) {
        block += 16;
        if (block >= n) {
            SetUpperAscii(message.Command, text, n);
            message.ArgCount = 0;
            return;
        }
        marks = TextScan::MarksOf16(strLine, block);
    }
    std::size_t start =
        block + static_cast<std::size_t>(LowestBit(marks.Blanks)); // of the next word
    SetUpperAscii(message.Command, text, start);
    ++start;
    uint32_t blanks = marks.Blanks & (marks.Blanks - 1);
    uint32_t blankBefore = 0; // bit 0 set where the block before ended with a blank
    // The arguments, each ended by a blank, up to the first that starts with
    // a colon: a colon after a blank (all of them come after the command's).
    for (;;) {
        const uint32_t colonStarts = marks.Colons & (marks.Blanks << 1 | blankBefore);
        if (colonStarts != 0) {
            blanks &= (colonStarts & (0u - colonStarts)) - 1; // those before it
        }
        for (; blanks != 0; blanks &= blanks - 1) {
            const std::size_t blank = block + static_cast<std::size_t>(LowestBit(blanks));
            message.Args.emplace_back(text + start, blank - start);
            start = blank + 1;
        }
        if (colonStarts != 0) {
            message.Args.emplace_back(text + start + 1, n - start - 1);
            break;
        }
        blankBefore = marks.Blanks >> 15 & 1;
        block += 16;
        if (block >= n) {
            if (start < n) {
                message.Args.emplace_back(text + start, n - start);
            }
            break;
        }
        marks = TextScan::MarksOf16(strLine, block);
        blanks = marks.Blanks;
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
    if (!overlong_.empty()) {
        std::wstring().swap(joined_); // kept for the lines delivered with the fault
    }
    pending_.clear();
    joined_.clear();
    overlong_.clear();
}

void LineFramer::Overlong(std::wstring_view start, const std::vector<std::wstring_view>& lines) {
    overlong_ = OverlongLineText(start);
    // The long line's memory goes back at once: it is in `pending_` when it
    // began in earlier text, else in the caller's. So does `joined_`, unless
    // it holds the first of the lines this call delivers, which stay readable
    // until the next call or Clear.
    std::wstring().swap(pending_);
    if (lines.empty() || lines.front().data() != joined_.data()) {
        std::wstring().swap(joined_);
    }
}

void LineFramer::TakeLines(std::wstring_view received, std::vector<std::wstring_view>& lines) {
    MakeEmptyArray(lines);
    if (!overlong_.empty()) {
        std::wstring().swap(joined_); // the lines delivered with the fault are read by now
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
            const std::size_t end = TextScan::FindCrLf(received, 0);
            if (end == std::wstring::npos) {
                // One more character for a CR last, whose LF may still come.
                if (pending_.size() + size > kLongestLine + 1) {
                    Overlong(pending_, lines);
                    return;
                }
                pending_.append(received);
                return;
            }
            pending_.append(text, end);
            start = end + 2;
        }
        if (pending_.size() > kLongestLine) {
            Overlong(pending_, lines);
            return;
        }
        joined_.swap(pending_); // `pending_` keeps the other buffer's memory for the tail
        pending_.clear();
        lines.emplace_back(joined_);
    }
    for (std::size_t cr = TextScan::FindCrLf(received, start); cr != std::wstring::npos;
         cr = TextScan::FindCrLf(received, start)) {
        if (cr - start > kLongestLine) {
            Overlong(received.substr(start, cr - start), lines);
            return;
        }
        lines.emplace_back(text + start, cr - start);
        start = cr + 2;
    }
    if (size - start > kLongestLine + 1) {
        Overlong(received.substr(start), lines);
        return;
    }
    pending_.assign(text + start, size - start);
}
