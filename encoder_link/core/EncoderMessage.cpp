#include "encoder_link/core/EncoderMessage.h"

#include "encoder_link/core/QuotedLine.h"

#include <cwchar>

namespace {

// Upper case for the command word: the catalogue is plain ASCII, so only
// ASCII letters need folding; other characters can never match a command.
// Replaces the text, reusing its memory.
void SetUpperAscii(std::wstring& target, const wchar_t* text, std::size_t length) {
    target.clear();
    target.append(text, length);
    for (wchar_t& c : target) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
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

} // namespace

void ParseMessage(std::wstring_view strLine, EncoderMessage& message) {
    message.Line = strLine;
    const wchar_t* const text = strLine.data();
    const std::size_t n = strLine.size();
    std::size_t blank = 0;
    while (blank < n && text[blank] != L' ') {
        ++blank;
    }
    SetUpperAscii(message.Command, text, blank); // up to the blank, or all of a line without one

    // One pass over the line finds every blank; the views reuse the array's memory.
    message.Args.clear();
    std::size_t position = blank + 1;
    while (position < n) {
        if (text[position] == L':') {
            message.Args.emplace_back(text + position + 1, n - position - 1);
            break;
        }
        std::size_t end = position;
        while (end < n && text[end] != L' ') {
            ++end;
        }
        message.Args.emplace_back(text + position, end - position);
        position = end + 1;
    }
    message.ArgCount = static_cast<int32_t>(message.Args.size());
}

EncoderMessage ParseMessage(std::wstring_view strLine) {
    EncoderMessage message;
    ParseMessage(strLine, message);
    return message;
}

void MakeEmptyArray(std::vector<std::wstring_view>& lines) { lines.clear(); }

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
