// Reading the encoder's output: every line whole and in order, through bursts,
// floods, pieces of lines and the encoder's exit, also what the link keeps
// while a box is open; and the stand-in's own simulated encode.

#include "encoder_link/core/EncoderMessage.h"

#include "win32/ScopedWin32.h"

#include "EncoderLinkFixture.h"

#include <cstdint>
#include <string>
#include <thread>

// The tests look into every part of the link.
using namespace modTolvaneDrop;

namespace {

TEST_F(EncoderLinkTest, DeliversEveryLineInOrderUntilTheExit) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("write VERSION 1 0 :1.0 test\r\n"
                             "sleep 50\r\n"
                             "write ENC_START 1 100\r\n"
                             "write PASS_START\r\n"
                             "sleep 50\r\n"
                             "write PROGRESS 50 1024 25 2000\r\n"
                             "sleep 50\r\n"
                             "write PASS_END\r\n"
                             "write ENC_END\r\n"),
                      L"-x l");
    EXPECT_EQ(ReadAllLines(link),
              (Lines{L"VERSION 1 0 :1.0 test", L"ENC_START 1 100", L"PASS_START",
                     L"PROGRESS 50 1024 25 2000", L"PASS_END", L"ENC_END"}));
    // Ended stays ended.
    std::wstring text = L"stale";
    EXPECT_FALSE(link.ReadAvailable(text));
    EXPECT_EQ(text, L"");
}

TEST_F(EncoderLinkTest, PiecesOfLinesAreJoinedAcrossReads) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("raw PASS_\r\n"
                             "sleep 100\r\n"
                             "raw START\\r\r\n"
                             "sleep 100\r\n"
                             "raw \\nPROG\r\n"
                             "sleep 100\r\n"
                             "raw RESS 1 2 3 4\\r\\n\r\n"
                             "write a\\nb\\rc\r\n"
                             "raw tail without an end\r\n"),
                      L"-x l");
    EXPECT_EQ(ReadAllLines(link), (Lines{L"PASS_START", L"PROGRESS 1 2 3 4", L"a\nb\rc"}));
    EXPECT_EQ(link.Pending(), L"tail without an end");
}

// On Windows the writer waits whenever the pipe is full; Wine queues the whole
// write, so a single read may take all 150 KB.
TEST_F(EncoderLinkTest, BurstOfManyLinesArrivesWholeAndInOrder) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("burst 5000 PROGRESS {i} 1048576 25 1000\r\n"), L"");
    const Lines lines = ReadAllLines(link, 0);
    ASSERT_EQ(lines.size(), 5000u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i], L"PROGRESS " + std::to_wstring(i + 1) + L" 1048576 25 1000");
    }
}

// The encoder writes as fast as the pipe takes its output while the reader
// waits for each read, as the window does: no line is lost, split or moved.
TEST_F(EncoderLinkTest, FloodArrivesWholeAndInOrder) {
    EncoderLink link;
    link.StartEncoder(StandInPath(),
                      Script("flood 200000 PROGRESS {i} 12940000 29.97 65000\r\n"
                             "write ENC_END\r\n"),
                      L"");
    Lines lines;
    LineViews views;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (link.ReadLines(views) && ::GetTickCount64() < giveUp) {
        lines.insert(lines.end(), views.begin(), views.end());
        ::WaitForSingleObject(static_cast<HANDLE>(link.OutputEvent()), 100);
    }
    ASSERT_EQ(lines.size(), 200001u);
    for (std::size_t i = 0; i < 200000; ++i) {
        ASSERT_EQ(lines[i], L"PROGRESS " + std::to_wstring(i + 1) + L" 12940000 29.97 65000");
    }
    EXPECT_EQ(lines.back(), L"ENC_END");
}

// While a box is open, the window only keeps what arrives: the encoder
// never waits for the tool, and once the box has closed the lines come out
// whole and in order, the kept ones before anything that came after them.
TEST_F(EncoderLinkTest, OutputKeptUnderABoxComesOutWholeAndInOrder) {
    const struct {
        const char* Name;
        int Lines;
        bool Bounded; // more than the link keeps: the encoder waits at the bound
    } cases[] = {{"4.8 MB", 120000, false}, {"past the bound", 450000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EncoderLink link;
        link.StartEncoder(StandInPath(),
                          Script("flood " + std::to_string(c.Lines) +
                                 " PROGRESS {i} 12940000 29.97 65000\r\nwrite ENC_END\r\n"),
                          L"");
        const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
        while (link.IsEncoderRunning() && link.KeptSize() < EncoderLink::kKeptLimit &&
               ::GetTickCount64() < giveUp) {
            link.DrainPipe(); // what the window's timer does under a box
            ::Sleep(20);
        }
        if (c.Bounded) {
            // The bound is looked at before each read, of at most 64 KiB.
            const std::size_t kept = link.KeptSize();
            EXPECT_GE(kept, EncoderLink::kKeptLimit);
            EXPECT_LT(kept, EncoderLink::kKeptLimit + EncoderPipe::kReadSize);
            link.DrainPipe();
            EXPECT_EQ(link.KeptSize(), kept) << "kept past the bound";
            EXPECT_TRUE(link.IsEncoderRunning()) << "it wrote past the bound into the pipe";
            EXPECT_FALSE(link.HasExited());
        } else {
            EXPECT_FALSE(link.IsEncoderRunning()) << "it waited for the tool";
            EXPECT_TRUE(link.HasExited());
        }
        Lines lines;
        LineViews views;
        if (c.Bounded) {
            // A box opens while the last one's output still drains: the
            // store takes no more memory than the bound and one read.
            for (int i = 0; i < 64 && link.ReadLines(views); ++i) {
                lines.insert(lines.end(), views.begin(), views.end());
            }
            for (int i = 0; i < 16; ++i) {
                link.DrainPipe();
                ::Sleep(5);
            }
            EXPECT_LE(link.KeptMemory(), EncoderLink::kKeptLimit + EncoderPipe::kReadSize);
        }
        // The box closes; the lines come as the run reads them.
        while (link.ReadLines(views) && ::GetTickCount64() < giveUp) {
            lines.insert(lines.end(), views.begin(), views.end());
            ::WaitForSingleObject(static_cast<HANDLE>(link.OutputEvent()), 100);
        }
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.Lines) + 1);
        for (int i = 0; i < c.Lines; ++i) {
            ASSERT_EQ(lines[static_cast<std::size_t>(i)],
                      L"PROGRESS " + std::to_wstring(i + 1) + L" 12940000 29.97 65000");
        }
        EXPECT_EQ(lines.back(), L"ENC_END");
        EXPECT_EQ(link.KeptSize(), 0u);
    }
}

TEST_F(EncoderLinkTest, SilentEncoderEndsWithEmptyText) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script(""), L"-x l");
    std::wstring text;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (link.ReadAvailable(text) && ::GetTickCount64() < giveUp) {
        ASSERT_EQ(text, L"");
    }
    EXPECT_EQ(text, L"");
    EXPECT_FALSE(link.IsEncoderRunning());
}

TEST_F(EncoderLinkTest, ReadLinesLeavesTheLinesAloneAtTheEnd) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("raw never ended"), L"-x l");
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    LineViews lines;
    do {
        lines = LineViews{L"from an earlier call"};
        ASSERT_LT(::GetTickCount64(), giveUp); // a stop for a loop that never ends, not a timing
    } while (link.ReadLines(lines));
    EXPECT_EQ(lines, LineViews{L"from an earlier call"});
    EXPECT_EQ(link.Pending(), L"never ended");
}

// What an encoder left without CR LF at its exit belongs to its own run: the
// next run on the same link frames its first message as a line of its own.
TEST_F(EncoderLinkTest, ALineLeftUnendedByOneRunIsNotPartOfTheNext) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("write VERSION 1 0 :1\r\nraw PROGRESS 5", L"first.avs"),
                      L"-x l");
    EXPECT_EQ(ReadAllLines(link), Lines{L"VERSION 1 0 :1"});
    EXPECT_EQ(link.Pending(), L"PROGRESS 5");
    link.CloseEncoder();
    link.StartEncoder(StandInPath(), Script("write INIT 5\r\nwrite ENC_END\r\n", L"second.avs"),
                      L"-x l");
    EXPECT_EQ(link.Pending(), L"");
    EXPECT_EQ(ReadAllLines(link), (Lines{L"INIT 5", L"ENC_END"}));
}

TEST_F(EncoderLinkTest, OutputLeftInThePipeAtTheExitComesFirst) {
    const std::wstring script = Script("burst 50 PROGRESS {i} 1 2 3\r\nwrite ENC_END\r\n");
    EncoderLink link;
    link.StartEncoder(StandInPath(), script, L"-x l");
    ASSERT_EQ(ExitCodeOf(link), 0u); // everything is in the pipe before the first look
    const Lines lines = ReadAllLines(link);
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines.back(), L"ENC_END");
}

// Plays a busy machine: stops the given thread for a few milliseconds at
// irregular moments, as the scheduler would, so that an encoder's last write
// and its exit can both fall between two looks of one poll.
class Preempter {
  public:
    explicit Preempter(DWORD threadId)
        : thread_(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId)),
          stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), worker_([this] { Run(); }) {}
    ~Preempter() {
        ::SetEvent(stop_.get());
        worker_.join();
    }
    Preempter(const Preempter&) = delete;
    Preempter& operator=(const Preempter&) = delete;

  private:
    void Run() {
        uint32_t random = 12345;
        while (::WaitForSingleObject(stop_.get(), random % 3) == WAIT_TIMEOUT) {
            random = random * 1103515245u + 12345u;
            ::SuspendThread(thread_.get());
            ::Sleep(1 + (random >> 16) % 4);
            ::ResumeThread(thread_.get());
        }
    }
    AutoCloseHandle thread_;
    AutoCloseHandle stop_;
    std::thread worker_;
};

TEST_F(EncoderLinkTest, LastLineWrittenRightBeforeTheExitIsNeverLost) {
    // The encoder writes and exits at once while the tool polls without a
    // pause and is now and then held up: the write and the exit then fall
    // between the look at the pipe and the look at the exit.
    const std::wstring script = Script("write ENC_END\r\n");
    Preempter busyMachine(::GetCurrentThreadId());
    for (int run = 0; run < 50; ++run) {
        EncoderLink link;
        ASSERT_TRUE(Starts(link, StandInPath(), script)) << "run " << run;
        try {
            ASSERT_EQ(ReadAllLines(link, 0), Lines{L"ENC_END"}) << "run " << run;
        } catch (const EncodeError& error) {
            FAIL() << "run " << run << ": the reading failed: " << Described(error);
        }
    }
}

// --- The stand-in's simulated encode, the demo encoder -------------------------------------

TEST_F(EncoderLinkTest, DemoEncodeFollowsTheEncodersOrderOfMessages) {
    const std::wstring source = PathOf(L"clip.avs");
    ASSERT_TRUE(WriteWholeFile(source, "Version()\r\n"));
    wchar_t separator[8] = {};
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);

    EncoderLink link;
    link.StartEncoder(StandInPath(), source, L"-x l -2");
    const Lines lines = ReadAllLines(link, 20);
    EXPECT_EQ(ExitCodeOf(link), 0u);

    // The order, with each pass's run of PROGRESS lines counted as one.
    std::wstring order;
    int passes = 0;
    int frames = 0;
    int lastFrame = 0;
    for (const std::wstring& line : lines) {
        const EncoderMessage message = ParseMessage(line);
        if (message.Command == L"PROGRESS") {
            ASSERT_EQ(message.ArgCount, 4) << line;
            const int frame = std::stoi(std::wstring(message.Args[0]));
            // The stand-in's steps are its own (1500 * step / 55); what the tool
            // relies on is that frames only grow and end at the pass's count.
            EXPECT_GT(frame, lastFrame) << line;
            EXPECT_NE(message.Args[2].find(separator), std::wstring::npos) << line;
            lastFrame = frame;
            if (order.size() >= 9 && order.compare(order.size() - 9, 9, L"PROGRESS ") == 0) {
                continue;
            }
        } else if (message.Command == L"ENC_START") {
            ASSERT_EQ(message.ArgCount, 2) << line;
            passes = std::stoi(std::wstring(message.Args[0]));
            frames = std::stoi(std::wstring(message.Args[1]));
        } else if (message.Command == L"PASS_END") {
            EXPECT_EQ(lastFrame, frames);
            lastFrame = 0;
        }
        order += message.Command + L" ";
    }
    EXPECT_EQ(order, L"VERSION INIT ENC_START PASS_START PROGRESS PASS_END PASS_START PROGRESS "
                     L"PASS_END ENC_END ");
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(lines.front(), L"VERSION 1 0 :1.0 (stand-in, simulated)");
}

TEST_F(EncoderLinkTest, DemoEncodeOfAMissingSourceEndsWithAnError) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), folder_ + L"\\no such clip.avs", L"-x l");
    const Lines lines = ReadAllLines(link);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"ERROR :Cannot open source file");
}

} // namespace
