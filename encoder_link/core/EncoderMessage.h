#pragma once
// The encoder's line protocol: framing of received text into CR LF lines and
// parsing of one line into a command word and its arguments.

#include <cstdint>
#include <string>
#include <vector>

struct EncoderMessage {
    std::wstring Command; // first word, upper-cased
    int32_t ArgCount = 0;
    std::vector<std::wstring> Args;
    std::wstring Line; // the line as received, for error descriptions
};

// Splits a line: command up to the first blank, then arguments each ended by
// one blank; an argument that starts with a colon runs to the end of the line.
EncoderMessage ParseMessage(const std::wstring& strLine);
// The same into an existing message, reusing the memory its texts hold.
void ParseMessage(const std::wstring& strLine, EncoderMessage& message);
// Takes the line instead of copying it; `strLine` is left holding the
// message's previous line, whose memory the next read can reuse.
void ParseMessage(std::wstring&& strLine, EncoderMessage& message);

void MakeEmptyArray(std::vector<std::wstring>& lines);

// Appends `received` to `pending` and moves every line that a CR LF ends into
// `lines` (which then holds exactly those lines, or none). Text after the last
// CR LF stays in `pending`. Only the new text is scanned, so a long line that
// arrives in many pieces costs linear time.
void TakeLines(std::wstring& pending, const std::wstring& received,
               std::vector<std::wstring>& lines);
