#include "encoder_link/EncoderMessage.h"

#include <cwchar>
#include <utility>

namespace {

// Upper case for the command word: the catalogue is plain ASCII, so only
// ASCII letters need folding; other characters can never match a command.
std::wstring ToUpperAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return text;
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

EncoderMessage ParseMessage(const std::wstring& strLine) {
    EncoderMessage message;
    message.Line = strLine;
    const std::size_t n = strLine.size();
    std::size_t blank = strLine.find(L' ');
    if (blank == std::wstring::npos) {
        blank = n; // past the end: no arguments
    }
    message.Command = ToUpperAscii(strLine.substr(0, blank));

    std::size_t position = blank + 1;
    while (position < n) {
        std::size_t end;
        std::size_t start = position;
        if (strLine[position] == L':') {
            start = position + 1;
            end = n;
        } else {
            end = strLine.find(L' ', position);
            if (end == std::wstring::npos) {
                end = n;
            }
        }
        message.Args.push_back(strLine.substr(start, end - start));
        position = end + 1;
    }
    message.ArgCount = static_cast<int32_t>(message.Args.size());
    return message;
}

void MakeEmptyArray(std::vector<std::wstring>& lines) { lines.clear(); }

void TakeLines(std::wstring& pending, const std::wstring& received,
               std::vector<std::wstring>& lines) {
    MakeEmptyArray(lines);
    const wchar_t* text = received.data();
    const std::size_t size = received.size();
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
                return;
            }
            start = end + 2;
        }
        pending.append(text, end);
        lines.push_back(std::move(pending));
        pending.clear();
    }
    for (std::size_t cr = FindCrLf(text, size, start); cr != std::wstring::npos;
         cr = FindCrLf(text, size, start)) {
        lines.emplace_back(text + start, cr - start);
        start = cr + 2;
    }
    pending.assign(text + start, size - start);
}
