#pragma once
// The encoder's line protocol: framing of received text into CR LF lines and
// parsing of one line into a command word and its arguments. Both work on
// views into the received text, so a burst of lines copies and allocates
// nothing once the first lines have set up the memory they reuse.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct EncoderMessage {
    std::wstring Command; // first word, upper-cased; its memory is reused from line to line
    int32_t ArgCount = 0;
    std::vector<std::wstring_view> Args; // views into Line
    std::wstring_view Line;              // the line as received, for error descriptions
};

// Splits a line: command up to the first blank, then arguments each ended by
// one blank; an argument that starts with a colon runs to the end of the line.
// The message's views point into `strLine`, which must outlive their use.
EncoderMessage ParseMessage(std::wstring_view strLine);
EncoderMessage ParseMessage(std::wstring&& strLine) = delete; // its views would dangle
inline EncoderMessage ParseMessage(const wchar_t* strLine) {
    return ParseMessage(std::wstring_view(strLine));
}
// The same into an existing message, reusing the memory it holds.
void ParseMessage(std::wstring_view strLine, EncoderMessage& message);

// The longest line the encoder may send, in characters. Real lines are under
// a few hundred; an ERROR text is a few KB.
constexpr std::size_t kLongestLine = 1048576;

// Frames received text into the lines that CR LF ends. A line that began in
// earlier text waits in the framer; one that grows past kLongestLine without
// CR LF stops the framing (see TakeLines).
class LineFramer {
  public:
    // Frames `received`, the text that followed everything framed so far.
    // `lines` then holds exactly the lines it completes, in order, as views
    // into `received` and into the framer, valid until the next call or
    // Clear, also when this call stopped the framing. Only the new text is
    // scanned, so a long line that arrives in many pieces costs linear time.
    // At a line longer than kLongestLine the lines before it are still
    // delivered; the framer then takes no more text and OverlongLine() says
    // why.
    void TakeLines(std::wstring_view received, std::vector<std::wstring_view>& lines);

    // Received text that no CR LF has ended yet.
    const std::wstring& Pending() const { return pending_; }
    // Empty, or the description of the line that stopped the framing.
    const std::wstring& OverlongLine() const { return overlong_; }
    void Clear();

  private:
    void Overlong(std::wstring_view start, const std::vector<std::wstring_view>& lines);

    std::wstring pending_;
    std::wstring joined_; // the last line that began in earlier text
    std::wstring overlong_;
};

void MakeEmptyArray(std::vector<std::wstring_view>& lines);
