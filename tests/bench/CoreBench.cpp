// Figures for the hot path of a busy encode: framing (and parsing) a burst of
// PROGRESS lines, bare scans for CR LF as floors (memchr over the bytes,
// wmemchr over the same text in wide characters), and the run's handling of a
// whole burst in one poll.
// scripts/bench-core.sh builds this optimised and prints the ratios.

#include "drop_window/core/EncodeRun.h"
#include "encoder_link/core/EncoderMessage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What a busy encoder writes: one PROGRESS line per frame, with growing sizes
// and varying speeds, about 40 bytes a line.
std::string ProgressBytes(int64_t lineCount) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(lineCount) * 44);
    char line[96];
    for (int64_t frame = 1; frame <= lineCount; ++frame) {
        const long long size = 12940000LL + frame * 4133;
        const int fps = 2500 + static_cast<int>(frame * 37 % 900);
        const long long left = (lineCount - frame) * 40;
        const int length =
            std::snprintf(line, sizeof line, "PROGRESS %lld %lld %d.%02d %lld\r\n",
                          static_cast<long long>(frame), size, fps / 100, fps % 100, left);
        bytes.append(line, static_cast<std::size_t>(length));
    }
    return bytes;
}

// The link converts each read to wide text before framing; that conversion is
// not what is measured, so it is done up front. A read size of 0 means the
// whole burst in one read.
std::vector<std::wstring> WideReads(const std::string& bytes, std::size_t readSize) {
    if (readSize == 0) {
        readSize = bytes.size();
    }
    std::vector<std::wstring> reads;
    for (std::size_t at = 0; at < bytes.size(); at += readSize) {
        const std::size_t n = bytes.size() - at < readSize ? bytes.size() - at : readSize;
        reads.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return reads;
}

void FrameLines(benchmark::State& state, bool parse) {
    const int64_t lineCount = state.range(0);
    const std::string bytes = ProgressBytes(lineCount);
    const std::vector<std::wstring> reads =
        WideReads(bytes, static_cast<std::size_t>(state.range(1)));
    // The lines' array and the message are reused from read to read and line
    // to line, as the run does; kept across iterations too, so that the
    // figure is the framing's and not the system's mapping of fresh memory
    // for a million views at every iteration.
    std::vector<std::wstring_view> lines;
    EncoderMessage message;
    for (auto _ : state) {
        LineFramer framer;
        std::size_t taken = 0;
        for (const std::wstring& read : reads) {
            framer.TakeLines(read, lines);
            taken += lines.size();
            if (parse) {
                for (const std::wstring_view line : lines) {
                    ParseMessage(line, message);
                    benchmark::DoNotOptimize(message);
                }
            } else {
                benchmark::DoNotOptimize(lines.data());
            }
        }
        if (static_cast<int64_t>(taken) != lineCount) {
            state.SkipWithError("wrong number of lines");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Frame(benchmark::State& state) {
    FrameLines(state, false);
}
void BM_FrameAndParse(benchmark::State& state) {
    FrameLines(state, true);
}

const char* FindCr(const char* at, std::size_t count) {
    return static_cast<const char*>(std::memchr(at, '\r', count));
}
const wchar_t* FindCr(const wchar_t* at, std::size_t count) {
    return std::wmemchr(at, L'\r', count);
}

// Finds every CR LF in `text` with the library's search, and nothing else.
template <typename Char>
void ScanForCrLf(benchmark::State& state, const std::basic_string<Char>& text, int64_t lineCount) {
    for (auto _ : state) {
        const Char* at = text.data();
        const Char* const end = at + text.size();
        int64_t found = 0;
        while (at < end) {
            const Char* cr = FindCr(at, static_cast<std::size_t>(end - at));
            if (cr == nullptr) {
                break;
            }
            at = cr + 1;
            if (at < end && *at == '\n') {
                ++found;
                ++at;
            }
        }
        benchmark::DoNotOptimize(found);
        if (found != lineCount) {
            state.SkipWithError("wrong number of lines");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * sizeof(Char)));
}

// The floor: memchr over the bytes.
void BM_MemchrScan(benchmark::State& state) {
    ScanForCrLf(state, ProgressBytes(state.range(0)), state.range(0));
}

// The same scan over the wide text the framer gets (wchar_t is 4 bytes on
// Linux, 2 on Windows): the floor for anything that reads every character.
void BM_WmemchrScan(benchmark::State& state) {
    const std::string bytes = ProgressBytes(state.range(0));
    ScanForCrLf(state, std::wstring(bytes.begin(), bytes.end()), state.range(0));
}

// A window that only counts, so the figure is the run's own work.
struct CountingWindow : RunWindow {
    int64_t Calls = 0;
    void ShowBusyLayout() override { ++Calls; }
    void ShowIdle() override { ++Calls; }
    void SetStatusText(const std::wstring&) override { ++Calls; }
    void SetProgress(double) override { ++Calls; }
    void ShowEncoderError(const wchar_t*) override { ++Calls; }
    void ShowRunFailure(const wchar_t*) override { ++Calls; }
    void ShowInfoBox(const wchar_t*, const wchar_t*) override { ++Calls; }
    bool AskYesNo(const wchar_t*) override { return false; }
    PollWait WaitForNextPoll(void*) override { return PollWait::PollDue; }
    void ArmStartTimer() override {}
    void CancelStartTimer() override {}
    void DestroyWindow() override {}
};

// Everything arrives in the first poll; the encoder has exited by the second.
struct BurstPort : EncoderPort {
    const std::wstring& Text;
    LineFramer Framer;
    bool Sent = false;
    explicit BurstPort(const std::wstring& text) : Text(text) {}
    void StartEncoder(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    bool ReadLines(std::vector<std::wstring_view>& lines) override {
        if (Sent) {
            return false;
        }
        Sent = true;
        Framer.TakeLines(Text, lines);
        return true;
    }
    bool RequestEncoderClose(uint32_t) noexcept override { return false; }
    void CloseEncoder() noexcept override {}
};

// One poll that brings 100,000 PROGRESS lines: framing, parsing and handling
// every line, then the status text and the fraction of the last.
void BM_RunBurstInOnePoll(benchmark::State& state) {
    const int64_t lineCount = state.range(0);
    const std::string bytes = "ENC_START 1 " + std::to_string(lineCount) + "\r\nPASS_START\r\n" +
                              ProgressBytes(lineCount);
    const std::wstring text(bytes.begin(), bytes.end());
    for (auto _ : state) {
        CountingWindow window;
        BurstPort port(text);
        RunLifecycle lifecycle;
        EncodeRun run(window, port, lifecycle, L".");
        run.SetExePath(L"tolvane.exe");
        run.SetNextRun(L"clip.avs", L"");
        run.RunEncode();
        // Busy, the waiting text, the last line's status and fraction, the box
        // of an encode that ended without ENC_END, idle.
        if (window.Calls != 6) {
            state.SkipWithError("the burst was not handled in full");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
}

} // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({"lines", "read"})
    ->ArgsProduct({{100000, 1000000}, {4096, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAndParse)
    ->ArgNames({"lines", "read"})
    ->ArgsProduct({{100000, 1000000}, {4096, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrScan)
    ->ArgName("lines")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WmemchrScan)
    ->ArgName("lines")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBurstInOnePoll)->ArgName("lines")->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
