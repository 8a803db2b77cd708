// Figures for the hot path of a busy encode: framing (and parsing) a burst of
// PROGRESS lines, bare scans for CR LF as floors (memchr over the bytes,
// wmemchr over the same text in wide characters, and a scan of 16 bytes or
// characters at a time with SSE2, since a C runtime's memchr may look at one
// byte at a time), and the run's handling of a whole burst in one poll. In
// the Windows build, also the conversion of the received bytes to wide text.
// scripts/bench-core.sh builds this optimised, natively with Google Benchmark
// and for Windows with the same interface in TimingHarness.h, and prints the
// ratios.

#include "drop_window/core/EncodeRun.h"
#include "encoder_link/core/EncoderMessage.h"

#ifdef TOLVANE_TIMING_HARNESS
#include "tests/bench/TimingHarness.h"
#else
#include <benchmark/benchmark.h>
#endif
#ifdef _WIN32
#include "win32/AnsiConversion.h"
#endif
#include <emmintrin.h>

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

struct LibraryFind {
    const char* operator()(const char* at, std::size_t count) const {
        return static_cast<const char*>(std::memchr(at, '\r', count));
    }
    const wchar_t* operator()(const wchar_t* at, std::size_t count) const {
        return std::wmemchr(at, L'\r', count);
    }
};

// The first CR of `count` characters, 16 bytes at a time; the unaligned
// loads may read past the end only within the last 16 bytes' block, which
// the text's own memory (a string's) always holds.
struct Sse2Find {
    template <typename Char> const Char* operator()(const Char* at, std::size_t count) const {
        constexpr std::size_t kPerBlock = 16 / sizeof(Char);
        const __m128i cr = sizeof(Char) == 1   ? _mm_set1_epi8('\r')
                           : sizeof(Char) == 2 ? _mm_set1_epi16('\r')
                                               : _mm_set1_epi32('\r');
        for (std::size_t i = 0; i + kPerBlock <= count; i += kPerBlock) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
            const __m128i equal = sizeof(Char) == 1   ? _mm_cmpeq_epi8(block, cr)
                                  : sizeof(Char) == 2 ? _mm_cmpeq_epi16(block, cr)
                                                      : _mm_cmpeq_epi32(block, cr);
            if (const int mask = _mm_movemask_epi8(equal)) {
                return at + i + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(Char);
            }
        }
        for (std::size_t i = count - count % kPerBlock; i < count; ++i) {
            if (at[i] == '\r') {
                return at + i;
            }
        }
        return nullptr;
    }
};

// Finds every CR LF in `text` with `find`, and nothing else.
template <typename Char, typename Find>
void ScanForCrLf(benchmark::State& state, const std::basic_string<Char>& text, int64_t lineCount,
                 Find find) {
    for (auto _ : state) {
        const Char* at = text.data();
        const Char* const end = at + text.size();
        int64_t found = 0;
        while (at < end) {
            const Char* cr = find(at, static_cast<std::size_t>(end - at));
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
    ScanForCrLf(state, ProgressBytes(state.range(0)), state.range(0), LibraryFind{});
}

// The same scan over the wide text the framer gets (wchar_t is 4 bytes on
// Linux, 2 on Windows): the floor for anything that reads every character.
void BM_WmemchrScan(benchmark::State& state) {
    const std::string bytes = ProgressBytes(state.range(0));
    ScanForCrLf(state, std::wstring(bytes.begin(), bytes.end()), state.range(0), LibraryFind{});
}

// Both again, 16 bytes at a time.
void BM_Sse2Scan(benchmark::State& state) {
    ScanForCrLf(state, ProgressBytes(state.range(0)), state.range(0), Sse2Find{});
}
void BM_Sse2WideScan(benchmark::State& state) {
    const std::string bytes = ProgressBytes(state.range(0));
    ScanForCrLf(state, std::wstring(bytes.begin(), bytes.end()), state.range(0), Sse2Find{});
}

#ifdef _WIN32
// The received bytes to wide text as the link converts them, in reads of 64
// KiB: the work of a flood that comes before the framing.
void BM_DecodeReceived(benchmark::State& state) {
    const std::string bytes = ProgressBytes(state.range(0));
    const CodePageLayout layout = LayoutOfCodePage(CP_ACP);
    constexpr std::size_t kRead = 64 * 1024;
    for (auto _ : state) {
        std::string pending;
        std::size_t characters = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kRead) {
            const std::size_t size = bytes.size() - at < kRead ? bytes.size() - at : kRead;
            characters += DecodeReceived(CP_ACP, layout, pending, bytes.data() + at, size).size();
        }
        if (characters != bytes.size()) {
            state.SkipWithError("wrong number of characters");
            break;
        }
    }
}
#endif

// A window that only counts, so the figure is the run's own work.
struct CountingWindow : RunWindow {
    int64_t Calls = 0;
    void ShowBusyLayout() override { ++Calls; }
    void ShowIdle() override { ++Calls; }
    void SetStatusText(const std::wstring&) override { ++Calls; }
    void SetProgress(double) override { ++Calls; }
    void ShowError(const wchar_t*) override { ++Calls; }
    void ShowRunFailure(const wchar_t*) override { ++Calls; }
    void ShowInfoBox(const wchar_t*, const wchar_t*) override { ++Calls; }
    bool AskYesNo(const wchar_t*) override { return false; }
    WaitOutcome WaitForNextPoll(void*) override { return WaitOutcome::PollDue; }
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

// The status text of 100,000 PROGRESS messages, one each: what a burst would
// cost if every line's text were written, where the run writes the last one's.
void BM_StatusTextPerLine(benchmark::State& state) {
    const int64_t lineCount = state.range(0);
    for (auto _ : state) {
        std::size_t length = 0;
        for (int64_t frame = 1; frame <= lineCount; ++frame) {
            const ProgressNumbers numbers{1,
                                          1,
                                          100.0 * static_cast<double>(frame) / 1e5,
                                          static_cast<int32_t>(frame),
                                          100000,
                                          29.97f,
                                          12940000.0 + 4133.0 * frame,
                                          65000};
            length += ProgressStatusText(numbers, L".").size();
        }
        benchmark::DoNotOptimize(length);
    }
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
BENCHMARK(BM_Sse2Scan)->ArgName("lines")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sse2WideScan)
    ->ArgName("lines")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
#ifdef _WIN32
BENCHMARK(BM_DecodeReceived)->ArgName("lines")->Arg(100000)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_StatusTextPerLine)->ArgName("lines")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunBurstInOnePoll)->ArgName("lines")->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
