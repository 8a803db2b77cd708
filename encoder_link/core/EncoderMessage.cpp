#include "encoder_link/core/EncoderMessage.h"

#include <cwchar>
#include <utility>

namespace {

// Upper case for the command word: the catalogue is plain ASCII, so only
// ASCII letters need folding; other characters can never match a command.
// Replaces the text, reusing its memory. clear and append take a plainer path
// than assign, which must allow for the source lying inside the target.
void SetText(std::wstring& target, const wchar_t* text, std::size_t length) {
    target.clear();
    target.append(text, length);
}

void UpperAsciiInPlace(std::wstring& text) {
    for (wchar_t& c : text) {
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

namespace {

// Splits message.Line. Every text is assigned into what the message already
// holds, so a message reused for a burst of lines allocates nothing after the
// first; one pass over the line finds every blank.
void SplitLine(EncoderMessage& message) {
    const std::wstring& strLine = message.Line;
    const wchar_t* const text = strLine.data();
    const std::size_t n = strLine.size();
    std::size_t blank = 0;
    while (blank < n && text[blank] != L' ') {
        ++blank;
    }
    SetText(message.Command, text, blank); // up to the blank, or all of a line without one
    UpperAsciiInPlace(message.Command);

    std::size_t count = 0;
    std::size_t position = blank + 1;
    while (position < n) {
        std::size_t start = position;
        std::size_t end = n;
        if (text[position] == L':') {
            start = position + 1;
        } else {
            end = position;
            while (end < n && text[end] != L' ') {
                ++end;
            }
        }
        if (count < message.Args.size()) {
            SetText(message.Args[count], text + start, end - start);
        } else {
            message.Args.emplace_back(text + start, end - start);
        }
        ++count;
        position = end + 1;
    }
    message.Args.resize(count);
    message.ArgCount = static_cast<int32_t>(count);
}

} // namespace

void ParseMessage(const std::wstring& strLine, EncoderMessage& message) {
    message.Line.assign(strLine);
    SplitLine(message);
}

void ParseMessage(std::wstring&& strLine, EncoderMessage& message) {
    message.Line.swap(strLine);
    SplitLine(message);
}

EncoderMessage ParseMessage(const std::wstring& strLine) {
    EncoderMessage message;
    ParseMessage(strLine, message);
    return message;
}

void MakeEmptyArray(std::vector<std::wstring>& lines) { lines.clear(); }

void TakeLines(std::wstring& pending, const std::wstring& received,
               std::vector<std::wstring>& lines) {
    const wchar_t* text = received.data();
    const std::size_t size = received.size();
    // Lines are assigned into the strings the array already holds, which keep
    // their memory from one read to the next; the array is cut to the count
    // at the end, so it holds exactly the lines of this call.
    std::size_t count = 0;
    auto take = [&](const wchar_t* line, std::size_t length) {
        if (count < lines.size()) {
            SetText(lines[count], line, length);
        } else {
            lines.emplace_back(line, length);
        }
        ++count;
    };
    // Lines are cut straight out of the received text: copying a large read
    // into `pending` first would cost a second pass and fresh memory for all of it.
    std::size_t start = 0;
    if (!pending.empty()) {
        // The first line began in an earlier read; a CR at the end of what was
        // pending may pair with an LF that just came.
        std::size_t end = 0;
        if (pending.back() == L'\r' && size > 0 && text[0] == L'\n') {
            pending.pop_back();
            start = 1;
        } else {
            end = FindCrLf(text, size, 0);
            if (end == std::wstring::npos) {
                pending += received;
                MakeEmptyArray(lines);
                return;
            }
            start = end + 2;
        }
        pending.append(text, end);
        take(pending.data(), pending.size());
    }
    for (std::size_t cr = FindCrLf(text, size, start); cr != std::wstring::npos;
         cr = FindCrLf(text, size, start)) {
        take(text + start, cr - start);
        start = cr + 2;
    }
    lines.resize(count);
    pending.assign(text + start, size - start);
}
