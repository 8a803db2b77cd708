#include "encoder_link/EncoderMessage.h"

#include <cwchar>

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
    // A CR at the end of what was pending may pair with an LF that just came.
    std::size_t search = pending.empty() ? 0 : pending.size() - 1;
    pending += received;

    std::size_t start = 0;
    const wchar_t* text = pending.data();
    const std::size_t size = pending.size();
    while (search < size) {
        const void* found = std::wmemchr(text + search, L'\r', size - search);
        if (found == nullptr) {
            break;
        }
        const std::size_t cr = static_cast<const wchar_t*>(found) - text;
        if (cr + 1 >= size) {
            break; // the LF, if it comes, arrives with a later read
        }
        if (text[cr + 1] != L'\n') {
            search = cr + 1; // a lone CR is part of the line
            continue;
        }
        lines.emplace_back(text + start, cr - start);
        start = cr + 2;
        search = start;
    }
    if (start > 0) {
        pending.erase(0, start);
    }
}
