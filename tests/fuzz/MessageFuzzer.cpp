// Fuzzes the road from the encoder's bytes to the run's handling: cutting the
// reads at character boundaries, framing CR LF lines, parsing each line and
// handling the message, both line by line and through the whole run.
//
// Input layout:
//   byte 0, bit 0: decimal separator, 0 for "." and 1 for ","
//   byte 0, bit 1: code page, 0 for single-byte, 1 for double-byte (lead bytes as in 932)
//   byte 0, bit 2: 1 for UTF-8, whatever bit 1 says
//   byte 0, bit 3: 1 when the rest is a recipe (see Cooked), so that a small
//                  input can make a text longer than the longest line
//   byte 1:        pattern of read sizes (see ReadSizes)
//   the rest:      what the encoder writes
// The starting inputs begin with printable header bytes: "0@", "1A", ... in
// corpus/, recipes such as "8_" in large_corpus/.

#include "drop_window/core/EncodeRun.h"
#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/EncoderMessage.h"
#include "text/AnsiCodePage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

void Require(bool condition, const char* what) {
    if (!condition) {
        Fail(what);
    }
}

CodePageLayout SingleByteLayout() {
    return CodePageLayout{};
}

CodePageLayout DoubleByteLayout() {
    CodePageLayout layout;
    for (int b = 0x81; b <= 0x9F; ++b)
        layout.LeadBytes[static_cast<std::size_t>(b)] = true;
    for (int b = 0xE0; b <= 0xFC; ++b)
        layout.LeadBytes[static_cast<std::size_t>(b)] = true;
    return layout;
}

CodePageLayout Utf8Layout() {
    CodePageLayout layout;
    layout.Utf8 = true;
    return layout;
}

// A well-formed UTF-8 sequence's length at `bytes`, or 0 where none starts;
// `truncated` is set when the bytes end inside one that could still be whole.
std::size_t Utf8SequenceAt(const unsigned char* bytes, std::size_t size, bool& truncated) {
    truncated = false;
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == size) {
            truncated = true;
            return 0;
        }
        const unsigned char byte = bytes[i];
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

// Stand-in for the ANSI conversion. It is deterministic, so text converted in
// pieces can be compared with the same bytes converted in one go. A byte pair
// becomes one character at or above U+8100, never a CR, an LF or a blank, as
// in a real double-byte code page. UTF-8 sequences become their code points,
// and each byte of a malformed or cut-off one U+FFFD.
std::wstring Decode(const unsigned char* bytes, std::size_t size, const CodePageLayout& layout) {
    std::wstring text;
    text.reserve(size);
    std::size_t i = 0;
    while (i < size) {
        if (layout.Utf8) {
            // A piece may end in a sequence's start when the byte after it
            // is already known to break it. One that a later byte would have
            // completed shows as a difference from the whole text's conversion.
            bool truncated = false;
            const std::size_t length = Utf8SequenceAt(bytes + i, size - i, truncated);
            if (length == 0) {
                text += L'\uFFFD';
                ++i;
                continue;
            }
            unsigned long point = length == 1 ? bytes[i] : bytes[i] & (0x7Fu >> length);
            for (std::size_t k = 1; k < length; ++k) {
                point = point << 6 | (bytes[i + k] & 0x3Fu);
            }
            text += static_cast<wchar_t>(point);
            i += length;
        } else if (layout.LeadBytes[bytes[i]]) {
            Require(i + 1 < size, "a converted piece ends inside a double-byte character");
            text += static_cast<wchar_t>(bytes[i] << 8 | bytes[i + 1]);
            i += 2;
        } else {
            text += static_cast<wchar_t>(bytes[i]);
            ++i;
        }
    }
    return text;
}

// Whether the held-back bytes are the start of a character that later bytes
// can complete.
bool CanBecomeACharacter(const std::vector<unsigned char>& held, const CodePageLayout& layout) {
    if (held.empty()) {
        return true;
    }
    if (!layout.Utf8) {
        return held.size() == 1 && layout.LeadBytes[held[0]];
    }
    bool truncated = false;
    Utf8SequenceAt(held.data(), held.size(), truncated);
    return truncated;
}

// Read sizes from 0 (an empty poll) up to a limit chosen by the pattern byte;
// pattern values with the low three bits 0 give one read of everything. The
// limit grows with the text, 1 + size / 4096 times, so that a text of
// megabytes comes in about as many reads as one of a few KB, and can come in
// reads larger than the longest line. The 16-bit generator has full period,
// so every size below a limit of up to 65536 comes up.
class ReadSizes {
  public:
    ReadSizes(unsigned char pattern, std::size_t textSize)
        : state_(static_cast<uint16_t>(pattern * 257u)),
          limit_(kLimits[pattern % 8] * (1 + textSize / 4096)) {}

    std::size_t Next(std::size_t remaining) {
        if (limit_ == 0) {
            return remaining;
        }
        uint32_t draw = Step();
        if (limit_ > 65536) {
            draw = draw << 16 | Step();
        }
        const std::size_t size = draw % limit_;
        return size < remaining ? size : remaining;
    }

  private:
    uint32_t Step() {
        state_ = static_cast<uint16_t>(state_ * 25173u + 13849u);
        return state_;
    }

    static constexpr std::size_t kLimits[8] = {0, 2, 3, 4, 8, 17, 64, 4097};
    uint16_t state_;
    std::size_t limit_;
};

// The lines parsed and handled as messages: up to the 20,000th, and up to the
// first longer than 64 Ki characters. The lines after them are framed and
// checked, but neither parsed nor handled, here or in the whole run: the
// parser and the run do the same for them as for the lines before, and with
// the coverage counted at every character a text of megabytes would take
// seconds instead of milliseconds.
constexpr std::size_t kHandledLines = 20000;
constexpr std::size_t kLongestHandledLine = 65536;

// The largest text a recipe makes: room for a line past kLongestLine after
// other lines, in any code page, while a run stays well within the timeout.
constexpr std::size_t kLargestText = 4u << 20;

// The bytes a recipe stands for. A mark, 0x01, up to seven decimal digits N
// and 0x01 again, stands for N copies in all of the bytes since the previous
// mark (or the start): "PROGRESS 1 2 3 4\r\n\x01" "60000\x01" is 60,000 such
// lines, "x\x01" "1048577\x01" a line one character longer than the longest.
// Any other 0x01 is a byte of the text. The text stops at kLargestText.
std::vector<unsigned char> Cooked(const unsigned char* recipe, std::size_t size) {
    std::vector<unsigned char> text;
    std::size_t piece = 0; // where the bytes since the previous mark begin
    for (std::size_t i = 0; i < size && text.size() < kLargestText;) {
        std::size_t end = i + 1;
        std::size_t copies = 0;
        if (recipe[i] == 1) {
            for (; end < size && end - i <= 7 && recipe[end] >= '0' && recipe[end] <= '9'; ++end) {
                copies = copies * 10 + (recipe[end] - '0');
            }
        }
        if (end == i + 1 || end == size || recipe[end] != 1) {
            text.push_back(recipe[i]);
            ++i;
            continue;
        }
        // The piece's copies by doubling: what is copied is always a whole
        // number of them. No copies drop the piece.
        const std::size_t length = text.size() - piece;
        const std::size_t total = std::min(kLargestText, piece + length * copies);
        text.resize(total);
        for (std::size_t filled = piece + length; filled < total;) {
            const std::size_t n = std::min(filled - piece, total - filled);
            std::memcpy(text.data() + filled, text.data() + piece, n);
            filled += n;
        }
        piece = text.size();
        i = end + 1;
    }
    return text;
}

// Counts the run's calls to the window and checks what it is handed.
struct CountingWindow : RunWindow {
    int Busy = 0;
    int Idle = 0;
    int Statuses = 0;
    int Progresses = 0;
    int ErrorBoxes = 0;
    int InfoBoxes = 0;
    int Waits = 0;
    bool LastWasIdleOrInfo = false;
    std::wstring LastStatus;
    double LastFraction = 0;

    void ShowBusyLayout() override {
        ++Busy;
        LastWasIdleOrInfo = false;
    }
    void ShowIdle() override {
        ++Idle;
        LastWasIdleOrInfo = true;
    }
    void SetStatusText(const std::wstring& text) override {
        Require(!text.empty(), "status text is empty");
        ++Statuses;
        LastStatus = text;
        LastWasIdleOrInfo = false;
    }
    void SetProgress(double fraction) override {
        // A ratio of two 32-bit numbers with a non-zero divisor.
        Require(std::isfinite(fraction), "progress fraction is not finite");
        ++Progresses;
        LastFraction = fraction;
        LastWasIdleOrInfo = false;
    }
    void ShowError(const wchar_t*) override {
        ++ErrorBoxes;
        LastWasIdleOrInfo = false;
    }
    void ShowRunFailure(const wchar_t* text) override { ShowError(text); }
    bool AskYesNo(const wchar_t*) override {
        Require(false, "a question without a close request");
        return false;
    }
    void ArmStartTimer() override {}
    void CancelStartTimer() override {}
    void DestroyWindow() override { Require(false, "the window destroyed without a close"); }
    void ShowInfoBox(const wchar_t* text, const wchar_t* title) override {
        Require(std::wcscmp(text, L"Encode completed successfully!") == 0 &&
                    std::wcscmp(title, L"Done") == 0,
                "unexpected information box");
        ++InfoBoxes;
        LastWasIdleOrInfo = true;
    }
    WaitOutcome WaitForNextPoll(void*) override {
        ++Waits;
        LastWasIdleOrInfo = false;
        // Every other wait is woken by output, as a busy encoder's are.
        return Waits % 2 == 1 ? WaitOutcome::OutputArrived : WaitOutcome::PollDue;
    }
};

// Hands the run the batches of lines that the framing produced, one per poll.
struct ReplayPort : EncoderPort {
    const std::vector<std::vector<std::wstring>>& Batches;
    std::size_t Next = 0;
    int Starts = 0;
    int Closes = 0;

    explicit ReplayPort(const std::vector<std::vector<std::wstring>>& batches) : Batches(batches) {}
    void StartEncoder(const std::wstring&, const std::wstring&, const std::wstring&) override {
        ++Starts;
    }
    bool ReadLines(std::vector<std::wstring_view>& lines) override {
        if (Next == Batches.size()) {
            return false;
        }
        const std::vector<std::wstring>& batch = Batches[Next++];
        lines.assign(batch.begin(), batch.end());
        return true;
    }
    bool RequestEncoderClose(uint32_t) noexcept override { return false; }
    void CloseEncoder() noexcept override { ++Closes; }
};

bool HasCrLf(std::wstring_view text, std::size_t from) {
    return text.find(L"\r\n", from) != std::wstring::npos;
}

wchar_t UpperAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

// The message must be the line cut as the grammar says: the command up to the
// first blank, then each argument ended by a blank, a colon argument last.
void CheckParse(std::wstring_view line, const EncoderMessage& message) {
    Require(message.Line == line, "message does not keep its line");
    Require(message.ArgCount == static_cast<int32_t>(message.Args.size()),
            "ArgCount differs from Args");
    const std::size_t n = line.size();
    const std::size_t commandEnd = message.Command.size();
    Require(commandEnd == n || (commandEnd < n && line[commandEnd] == L' '),
            "command does not end at the first blank");
    for (std::size_t i = 0; i < commandEnd; ++i) {
        Require(line[i] != L' ' && message.Command[i] == UpperAscii(line[i]),
                "command is not the upper-cased first word");
    }
    std::size_t position = commandEnd + 1;
    for (std::size_t i = 0; i < message.Args.size(); ++i) {
        const std::wstring_view arg = message.Args[i];
        Require(position < n, "argument starts past the end of the line");
        if (line[position] == L':') {
            Require(i + 1 == message.Args.size(), "colon argument is not the last");
            Require(line.compare(position + 1, std::wstring::npos, arg) == 0,
                    "colon argument is not the rest of the line");
            position = n;
        } else {
            const std::size_t end = position + arg.size();
            Require(arg.find(L' ') == std::wstring::npos, "plain argument holds a blank");
            Require(line.compare(position, arg.size(), arg) == 0,
                    "argument is not the line's text");
            Require(end == n || (end < n && line[end] == L' '), "argument does not end at a blank");
            position = end + 1;
        }
    }
    Require(position >= n, "text left after the last argument");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::wstring separator = (data[0] & 1) != 0 ? L"," : L".";
    const CodePageLayout layout = (data[0] & 4) != 0   ? Utf8Layout()
                                  : (data[0] & 2) != 0 ? DoubleByteLayout()
                                                       : SingleByteLayout();
    std::vector<unsigned char> cooked;
    const unsigned char* bytes = data + 2;
    std::size_t total = size - 2;
    if ((data[0] & 8) != 0) {
        cooked = Cooked(bytes, total);
        bytes = cooked.data();
        total = cooked.size();
    }
    ReadSizes sizes(data[1], total);

    // Line by line: every message is handled, a fault does not stop the rest
    // (up to kHandledLines lines, see there).
    bool handling = true;
    std::size_t handled = 0;
    CountingWindow window;
    const std::vector<std::vector<std::wstring>> noPolls;
    ReplayPort noEncoder(noPolls);
    RunLifecycle lifecycle;
    EncodeRun run(window, noEncoder, lifecycle, separator);
    bool faulted = false;
    int errorBoxesBeforeFault = 0;

    std::vector<unsigned char> carry; // bytes of a character whose rest has not come
    std::size_t offset = 0;
    std::size_t converted = 0;
    LineFramer framer;
    const std::wstring& pending = framer.Pending();
    std::vector<std::wstring_view> lines{L"left over from an earlier call"};
    std::vector<std::vector<std::wstring>> batches;
    std::wstring delivered;                     // every line with its CR LF, in order
    std::size_t framed = 0;                     // characters handed to the framer
    std::size_t stoppedAt = std::wstring::npos; // how many when a long line stopped it

    while (offset < total) {
        const std::size_t readSize = sizes.Next(total - offset);
        carry.insert(carry.end(), bytes + offset, bytes + offset + readSize);
        offset += readSize;

        const std::size_t complete = CompleteCharactersLength(
            reinterpret_cast<const char*>(carry.data()), carry.size(), layout);
        Require(complete <= carry.size() && carry.size() - complete <= (layout.Utf8 ? 3 : 1),
                "more bytes held back than a character's start");
        const std::wstring received = Decode(carry.data(), complete, layout);
        converted += complete;
        carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(complete));

        framer.TakeLines(received, lines);
        framed += received.size();
        // The pending text before this read had no CR LF; only the new text and
        // the character in front of it can hold one.
        const std::size_t fresh =
            pending.size() > received.size() ? pending.size() - received.size() - 1 : 0;
        Require(!HasCrLf(pending, fresh), "pending text holds a CR LF");
        Require(pending.size() <= kLongestLine + 1, "more pending than the longest line and a CR");
        if (!framer.OverlongLine().empty()) {
            Require(stoppedAt == std::wstring::npos || lines.empty(),
                    "lines framed after a long line stopped the framing");
            Require(pending.capacity() < 64, "the long line's memory kept");
            if (stoppedAt == std::wstring::npos) {
                stoppedAt = framed;
            }
        }

        const bool handlingBefore = handling;
        std::size_t handledHere = 0;
        for (const std::wstring_view line : lines) {
            Require(line.size() <= kLongestLine, "a line longer than the longest delivered");
            Require(!HasCrLf(line, 0), "a line holds a CR LF");
            delivered += line;
            delivered += L"\r\n";
            handling = handling && handled < kHandledLines && line.size() <= kLongestHandledLine;
            if (!handling) {
                continue;
            }
            ++handled;
            ++handledHere;
            const EncoderMessage message = ParseMessage(line);
            CheckParse(line, message);
            try {
                run.HandleMessage(message);
                run.ShowState();
            } catch (const EncodeError& error) {
                run.ShowState();
                Require(!error.Description.empty(), "a fault without a description");
                Require(error.Number != 0, "a fault without a number");
                if (!faulted) {
                    faulted = true;
                    errorBoxesBeforeFault = window.ErrorBoxes;
                }
            }
        }
        if (handlingBefore) {
            batches.emplace_back(lines.begin(),
                                 lines.begin() + static_cast<std::ptrdiff_t>(handledHere));
        }
    }

    // No byte is lost: all were converted except the start of a character at
    // the end, and the text comes out as it went in.
    Require(converted + carry.size() == total, "bytes lost between reads");
    const std::size_t whole =
        CompleteCharactersLength(reinterpret_cast<const char*>(bytes), total, layout);
    Require(whole == converted, "pieces and the whole cut at different places");
    Require(CanBecomeACharacter(carry, layout), "bytes held back that no byte can complete");
    Require(!HasCrLf(pending, 0), "pending text holds a CR LF");
    const std::wstring text = Decode(bytes, whole, layout);
    if (stoppedAt == std::wstring::npos) {
        Require(delivered + pending == text, "lines and pending differ from the input");
    } else {
        // The lines before the long one came as they went in, and the framing
        // stopped at the read that showed the next line past the longest: a
        // line ended after more than kLongestLine characters, or more than
        // one character more without CR LF.
        Require(delivered.size() <= stoppedAt && text.compare(0, delivered.size(), delivered) == 0,
                "the lines before a long one differ from the input");
        const std::wstring_view rest =
            std::wstring_view(text).substr(delivered.size(), stoppedAt - delivered.size());
        const std::size_t end = rest.find(L"\r\n");
        Require(end == std::wstring::npos ? rest.size() > kLongestLine + 1 : end > kLongestLine,
                "the framing stopped at a line no longer than the longest");
    }

    // The whole run over the same polls: it stops at the first fault, with
    // exactly one more error box, and never throws.
    CountingWindow runWindow;
    ReplayPort port(batches);
    RunLifecycle fullLifecycle;
    EncodeRun fullRun(runWindow, port, fullLifecycle, separator);
    fullRun.SetExePath(L"tolvane.exe");
    fullRun.SetNextRun(L"clip.avs", L"");
    fullRun.RunEncode();
    Require(port.Starts == 1 && port.Closes == 1, "encoder not started and closed once");
    Require(runWindow.Busy == 1 && runWindow.Idle == 1, "busy and idle layouts not shown once");
    Require(runWindow.LastWasIdleOrInfo, "the run does not end idle");
    if (faulted) {
        Require(runWindow.ErrorBoxes == errorBoxesBeforeFault + 1, "fault not shown once");
        Require(runWindow.InfoBoxes == 0, "completion shown after a fault");
    } else {
        Require(port.Next == batches.size(), "run stopped before the last poll");
        // An encoder that exits without ENC_END or an ERROR is reported once
        // more, once it had begun (this one exits with code 0).
        const bool unfinished =
            !run.Progress().Succeeded() && window.ErrorBoxes == 0 && run.Progress().Started();
        Require(runWindow.ErrorBoxes == window.ErrorBoxes + (unfinished ? 1 : 0),
                "error boxes differ");
        Require(runWindow.InfoBoxes == (run.Progress().Succeeded() ? 1 : 0),
                "completion box does not follow ENC_END");
        Require(fullRun.Progress().PassCount() == run.Progress().PassCount() &&
                    fullRun.Progress().FrameCount() == run.Progress().FrameCount() &&
                    fullRun.Progress().CurrentPass() == run.Progress().CurrentPass() &&
                    fullRun.Progress().EncoderWindow() == run.Progress().EncoderWindow(),
                "counters differ from line-by-line handling");
        // Shown once per poll, the status box and the bar end as line-by-line
        // showing leaves them.
        Require(window.Statuses == 0 || runWindow.LastStatus == window.LastStatus,
                "the last status differs from line-by-line handling");
        Require((window.Progresses == 0) == (runWindow.Progresses == 0) &&
                    runWindow.LastFraction == window.LastFraction,
                "the last fraction differs from line-by-line handling");
        Require(runWindow.Statuses <= window.Statuses + 1 &&
                    runWindow.Progresses <= window.Progresses,
                "shown more often than lines came");
    }
    return 0;
}
