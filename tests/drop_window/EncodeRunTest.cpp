// The encode run: message handling, status texts, progress fractions, the
// error path and the completion notice, against a recording window.

#include "drop_window/core/EncodeRun.h"

#include "EncodeRunAccess.h"
#include "RecordingHolds.h"
#include "RecordingPower.h"
#include "RecordingWindow.h"
#include "ScriptedPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <new>

#include <string>
#include <vector>

namespace {

class Handling : public testing::Test {
  protected:
    RecordingWindow window;
    ScriptedPort port;
    RunLifecycle lifecycle;
    EncodeRun run{window, port, lifecycle, L"."};

    // Handles the line and shows what it left, as the run's next poll does.
    void Handle(const std::wstring& line) {
        run.HandleMessage(ParseMessage(line));
        run.ShowState();
    }
    // The description of the fault that a line raises, or "" if none; what
    // the line left is shown either way, as the run's error path does.
    std::wstring FaultOf(const std::wstring& line) {
        std::wstring description;
        try {
            run.HandleMessage(ParseMessage(line));
        } catch (const EncodeError& error) {
            EXPECT_FALSE(error.Description.empty());
            description = error.Description;
        }
        run.ShowState();
        return description;
    }
};

TEST_F(Handling, WorkedProgressExample) {
    Handle(L"ENC_START 2 1000");
    Handle(L"PASS_START");
    Handle(L"PROGRESS 455 12940000 29.97 65000");
    EXPECT_EQ(
        window.LastStatus(),
        L"\r\nPass 1/2 (45.5%)\r\nFrame 455/1000 (29.97 FPS)\r\nSize: 12.34 MB\r\nETA 0:01:05");
    ASSERT_EQ(window.Only(L"progress").size(), 1u);
    EXPECT_DOUBLE_EQ(window.Only(L"progress")[0].Fraction, 0.2275);
}

TEST_F(Handling, StatusTextsOfTheWholeEncode) {
    Handle(L"VERSION 1 0 :1.0 beta");
    EXPECT_EQ(window.LastStatus(),
              L"\r\n\r\nTolvane v1.0 beta\r\nWaiting for compressor selection.");
    Handle(L"INIT 65552");
    EXPECT_EQ(run.Progress().EncoderWindow(), 65552);
    Handle(L"enc_start 2 300");
    EXPECT_EQ(run.Progress().PassCount(), 2);
    EXPECT_EQ(run.Progress().FrameCount(), 300);
    Handle(L"PASS_START");
    Handle(L"PROGRESS 100 1536 25 4000");
    EXPECT_EQ(window.LastStatus(),
              L"\r\nPass 1/2 (33.33%)\r\nFrame 100/300 (25 FPS)\r\nSize: 1.5 KB\r\nETA 0:00:04");
    Handle(L"PASS_END");
    EXPECT_EQ(window.LastStatus(), L"\r\n\r\nPass 1/2\r\nComplete");
    EXPECT_DOUBLE_EQ(window.Only(L"progress").back().Fraction, 0.5);
    Handle(L"PASS_START");
    Handle(L"PROGRESS 300 2097152 30.5 0");
    EXPECT_EQ(window.LastStatus(),
              L"\r\nPass 2/2 (100%)\r\nFrame 300/300 (30.5 FPS)\r\nSize: 2 MB\r\nETA 0:00:00");
    EXPECT_DOUBLE_EQ(window.Only(L"progress").back().Fraction, 1.0);
    EXPECT_FALSE(run.Progress().Succeeded());
    Handle(L"ENC_END");
    EXPECT_TRUE(run.Progress().Succeeded());
    EXPECT_TRUE(window.Only(L"error").empty());
}

TEST_F(Handling, ErrorShowsItsTextAndOtherCommandsAreIgnored) {
    Handle(L"ERROR :Cannot open file");
    Handle(L"ERROR only the first word");
    Handle(L"UNKNOWN 1 2 3");
    Handle(L"");
    const auto errors = window.Only(L"error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Text, L"Cannot open file");
    EXPECT_EQ(errors[1].Text, L"only");
    EXPECT_EQ(window.Calls.size(), 2u);
}

TEST_F(Handling, ProgressBeforeAnyPassGivesANegativeFraction) {
    Handle(L"ENC_START 2 1000");
    Handle(L"PROGRESS 500 10 1 1000");
    EXPECT_EQ(window.LastStatus().substr(0, 12), L"\r\nPass 0/2 (");
    EXPECT_DOUBLE_EQ(window.Only(L"progress").back().Fraction, -0.25);
}

TEST_F(Handling, FollowsTheUsersDecimalSeparator) {
    EncodeRun comma{window, port, lifecycle, L","};
    comma.HandleMessage(ParseMessage(L"ENC_START 1 3"));
    comma.HandleMessage(ParseMessage(L"PASS_START"));
    comma.HandleMessage(ParseMessage(L"PROGRESS 1 1536,5 29,97 1000"));
    comma.ShowState();
    EXPECT_EQ(window.LastStatus(),
              L"\r\nPass 1/1 (33,33%)\r\nFrame 1/3 (29,97 FPS)\r\nSize: 1,5 KB\r\nETA 0:00:01");
    EXPECT_THROW(comma.HandleMessage(ParseMessage(L"PROGRESS 1 1536 29.97 1000")), EncodeError);
    // A separator of two characters, which a user may set, is matched whole.
    EncodeRun two{window, port, lifecycle, L"ab"};
    two.HandleMessage(ParseMessage(L"ENC_START 1 3"));
    two.HandleMessage(ParseMessage(L"PROGRESS 1 1ab5 2ab5 1000"));
    EXPECT_THROW(two.HandleMessage(ParseMessage(L"PROGRESS 1 1a5 2ab5 1000")), EncodeError);
    EXPECT_THROW(two.HandleMessage(ParseMessage(L"PROGRESS 1 1ab5 2a5 1000")), EncodeError);
}

TEST_F(Handling, AChangedSeparatorCountsFromTheNextMessageOn) {
    Handle(L"ENC_START 1 4");
    Handle(L"PASS_START");
    Handle(L"PROGRESS 1 1536.5 29.97 1000");
    EXPECT_EQ(window.LastStatus(),
              L"\r\nPass 1/1 (25%)\r\nFrame 1/4 (29.97 FPS)\r\nSize: 1.5 KB\r\nETA 0:00:01");
    run.SetDecimalSeparator(L",");
    Handle(L"PROGRESS 2 1536,5 29,97 1000");
    EXPECT_EQ(window.LastStatus(),
              L"\r\nPass 1/1 (50%)\r\nFrame 2/4 (29,97 FPS)\r\nSize: 1,5 KB\r\nETA 0:00:01");
    EXPECT_NE(FaultOf(L"PROGRESS 3 1536.5 29.97 1000"), L"");
}

TEST_F(Handling, MalformedMessagesNameTheFaultAndTheLine) {
    const struct {
        std::vector<std::wstring> Setup;
        const wchar_t* Line;
        const wchar_t* Fault;
    } cases[] = {
        {{}, L"VERSION 1 0", L"Argument 2 is missing"},
        {{}, L"INIT", L"Argument 0 is missing"},
        {{}, L"ERROR", L"Argument 0 is missing"},
        {{}, L"INIT abc", L"Argument 0 is not a 32-bit whole number"},
        {{}, L"INIT 4294967296", L"Argument 0 is too large"},
        {{}, L"INIT -2147483649", L"Argument 0 is too large"},
        {{}, L"ENC_START 2147483648 1", L"Argument 0 is too large"},
        {{}, L"ENC_START 2", L"Argument 1 is missing"},
        {{L"ENC_START 1 10"}, L"PROGRESS 1 2 3", L"Argument 3 is missing"},
        {{L"ENC_START 1 10"}, L"PROGRESS 1 2 fast 4", L"Argument 2 is not a number"},
        {{L"ENC_START 1 10"}, L"PROGRESS 1 2 1e39 4", L"Argument 2 is too large"},
        {{L"ENC_START 1 10"}, L"PROGRESS x 1e999 3 4", L"Argument 1 is too large"},
        {{}, L"PROGRESS 1 2 3 4", L"Division by zero"},
        {{L"ENC_START 0 10"}, L"PROGRESS 1 2 3 4", L"Division by zero"},
        {{}, L"PASS_END", L"Division by zero"},
        {{L"ENC_START 2 2000000000"}, L"PROGRESS 2000000000 1 1 1", L"Overflow"},
        // Every counter at its bound is read, and one past it, on either side, is
        // refused, never read wrapped (42949672960 is 10 times 2^32).
        {{}, L"ENC_START 1 42949672960", L"Argument 1 is too large"},
        {{}, L"ENC_START 4294967296 1", L"Argument 0 is too large"},
        {{}, L"ENC_START -2147483649 1", L"Argument 0 is too large"},
        {{L"ENC_START 1 10"}, L"PROGRESS 2147483648 1 1 1", L"Argument 0 is too large"},
        {{L"ENC_START 1 10"}, L"PROGRESS -2147483649 1 1 1", L"Argument 0 is too large"},
        {{L"ENC_START 1 10"}, L"PROGRESS 1 1 1 4294967296", L"Argument 3 is too large"},
        {{L"ENC_START 1 10"}, L"PROGRESS 1 1 1 -2147483649", L"Argument 3 is too large"},
        {{L"ENC_START 1 10"}, L"PROGRESS 1 2 -1e39 4", L"Argument 2 is too large"},
        // Converted from the last argument to the first: the last bad one is named.
        {{L"ENC_START 1 10"}, L"PROGRESS 1 abc def 4", L"Argument 2 is not a number"},
        {{L"ENC_START 1 10"}, L"PROGRESS x y 1 z", L"Argument 3 is not"},
        // The fraction's sums, below -2^31 as above 2^31 - 1.
        {{L"ENC_START 1 10"}, L"PROGRESS -2147483648 1 1 1", L"Overflow"},
        {{L"ENC_START 1 10", L"PASS_START", L"PASS_START"},
         L"PROGRESS 2147483647 1 1 1",
         L"Overflow"},
        {{L"ENC_START -2 2000000000"}, L"PROGRESS 1 1 1 1", L"Overflow"},
        // More passes begun than announced, with frame counts near the bound.
        {{L"ENC_START 1 2000000000", L"PASS_START", L"PASS_START", L"PASS_START"},
         L"PROGRESS 1 1 1 1",
         L"Overflow"},
        {{L"ENC_START 1 2000000000", L"PASS_START", L"PASS_START"},
         L"PROGRESS 200000000 1 1 1",
         L"Overflow"},
        // The bounds themselves are read.
        {{L"ENC_START 1 2147483647"}, L"PROGRESS 2147483647 1 1 2147483647", L""},
        {{L"ENC_START 1 10"}, L"PROGRESS -2147483638 1 1 -2147483648", L""},
    };
    for (const auto& c : cases) {
        EncodeRun fresh{window, port, lifecycle, L"."};
        for (const std::wstring& setup : c.Setup) {
            fresh.HandleMessage(ParseMessage(setup));
        }
        std::wstring description;
        try {
            fresh.HandleMessage(ParseMessage(c.Line));
        } catch (const EncodeError& error) {
            description = error.Description;
        }
        if (*c.Fault == L'\0') {
            EXPECT_EQ(description, L"") << c.Line;
            continue;
        }
        EXPECT_EQ(description.rfind(c.Fault, 0), 0u) << c.Line << " gave: " << description;
        EXPECT_NE(description.find(std::wstring(L"\"") + c.Line + L"\""), std::wstring::npos)
            << description;
    }
}

// A window handle is 32 bits wide, and a 64-bit encoder may write it
// unsigned: every value from -2^31 to 2^32 - 1 names a window.
TEST_F(Handling, InitTakesAHandleWrittenSignedOrUnsigned) {
    const struct {
        const wchar_t* Line;
        uint32_t Window;
    } cases[] = {
        {L"INIT 0", 0},
        {L"INIT 2147483647", 0x7FFFFFFFu},
        {L"INIT 2147483648", 0x80000000u},
        {L"INIT 3000000000", 3000000000u},
        {L"INIT 4294967295", 0xFFFFFFFFu},
        {L"INIT -1", 0xFFFFFFFFu},
        {L"INIT -2147483648", 0x80000000u},
    };
    for (const auto& c : cases) {
        Handle(c.Line);
        EXPECT_EQ(run.Progress().EncoderWindow(), c.Window) << c.Line;
    }
}

TEST_F(Handling, OrderOfTextAndFaultOnAZeroDivisor) {
    // No frame count: the fault comes before the status text changes.
    EXPECT_NE(FaultOf(L"PROGRESS 1 2 3 4"), L"");
    EXPECT_TRUE(window.Only(L"status").empty());
    // Frames but no passes: the text is written, then the fraction faults.
    Handle(L"ENC_START 0 10");
    EXPECT_NE(FaultOf(L"PROGRESS 1 2 3 4"), L"");
    EXPECT_EQ(window.Only(L"status").size(), 1u);
    EXPECT_NE(FaultOf(L"PASS_END"), L"");
    EXPECT_EQ(window.LastStatus(), L"\r\n\r\nPass 0/0\r\nComplete");
    EXPECT_TRUE(window.Only(L"progress").empty());
}

TEST_F(Handling, LongLinesAreShortenedInTheDescription) {
    const std::wstring description = FaultOf(L"INIT " + std::wstring(100000, L'7'));
    EXPECT_LT(description.size(), 400u);
    EXPECT_NE(description.find(L"...\""), std::wstring::npos);
}

TEST_F(Handling, ControlCharactersOfAMalformedLineAreShownAndTheDescriptionIsWhole) {
    const std::wstring line{L"PROGRESS 1\0 2 3 4", 17};
    Handle(L"ENC_START 1 10");
    EXPECT_EQ(FaultOf(line), L"Argument 0 is not a 32-bit whole number in the encoder's message "
                             L"\"PROGRESS 1\\x00 2 3 4\".");
}

TEST_F(Handling, ShowingWaitsForTheLastLine) {
    run.HandleMessage(ParseMessage(L"ENC_START 1 10"));
    run.HandleMessage(ParseMessage(L"PASS_START"));
    run.HandleMessage(ParseMessage(L"PROGRESS 1 1 1 1"));
    run.HandleMessage(ParseMessage(L"PASS_END"));
    run.HandleMessage(ParseMessage(L"PROGRESS 4 1 1 1"));
    EXPECT_TRUE(window.Calls.empty());
    run.ShowState();
    ASSERT_EQ(window.Calls.size(), 2u);
    EXPECT_EQ(window.LastStatus().substr(0, 26), L"\r\nPass 1/1 (40%)\r\nFrame 4/");
    EXPECT_DOUBLE_EQ(window.Calls.back().Fraction, 0.4);
    run.ShowState(); // nothing new
    EXPECT_EQ(window.Calls.size(), 2u);
}

class Running : public testing::Test {
  protected:
    RecordingWindow window;
    ScriptedPort port;
    RunLifecycle lifecycle;
    EncodeRun run{window, port, lifecycle, L"."};

    std::vector<std::wstring> Kinds() const {
        std::vector<std::wstring> kinds;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"progress") {
                kinds.push_back(call.What);
            }
        }
        return kinds;
    }
    RunAction Run() {
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        run.SetNextRun(L"C:\\clips\\a.avs", L"-x l -2");
        return run.RunEncode();
    }
};

TEST_F(Running, SuccessEndsWithTheDoneBoxAfterIdle) {
    port.Polls = {{L"VERSION 1 0 1.0", L"INIT 5"},
                  {},
                  {L"ENC_START 1 10", L"PASS_START"},
                  {L"PROGRESS 10 1 1 0", L"PASS_END", L"ENC_END"}};
    Run();
    EXPECT_EQ(port.Started, L"C:\\tool\\tolvane.exe|C:\\clips\\a.avs|-x l -2");
    EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"busy", L"wait", L"wait", L"wait", L"wait",
                                                  L"idle", L"info"}));
    EXPECT_EQ(window.Only(L"status")[0].Text, L"\r\n\r\nWaiting for Tolvane to start...");
    EXPECT_EQ(window.Only(L"info")[0].Text, L"Done: Encode completed successfully!");
    EXPECT_EQ(port.Closes, 1);
    EXPECT_EQ(port.CloseCalls, 1);
    EXPECT_EQ(port.CloseCallsBeforeEnd, 0);
}

// A drop takes the file and the check boxes' options for the next run and
// arms the start timer, whose firing starts the run; what the lifecycle
// refuses leaves the next run as it was.
TEST_F(Running, DropArmsTheTimerWhoseFiringStartsTheRunOnTheDroppedFile) {
    run.SetExePath(L"C:\\tool\\tolvane.exe");
    run.Drop({L"C:\\clips\\one.avs", L"C:\\clips\\two.avs"}, true, true); // two files
    run.Drop({L"C:\\clips\\first.avs"}, false, true);
    run.Drop({L"C:\\clips\\third.avs", L"C:\\clips\\four.avs"}, true, false); // refused
    run.Drop({L"C:\\clips\\second.avs"}, true, false); // before the timer: replaces the first
    run.Drop({L"C:\\clips\\five.avs", L"C:\\clips\\six.avs"}, false, true); // refused
    window.UnderBox = [&](const std::wstring&) {
        run.Drop({L"C:\\clips\\under a box.avs"}, false, true); // refused while a box is open
    };
    run.ShowNotice(L"Dedicated", L"Hidden");
    window.UnderBox = [](const std::wstring&) {};
    EXPECT_EQ(EncodeRunAccess::SourceFile(run), L"C:\\clips\\second.avs");
    EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"arm", L"arm", L"info"}));
    port.Polls = {{L"ENC_END"}};
    run.Carry(lifecycle.StartTimerFired());
    EXPECT_EQ(port.Started, L"C:\\tool\\tolvane.exe|C:\\clips\\second.avs|-x l -2");
    EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"arm", L"arm", L"info", L"cancel", L"busy",
                                                  L"wait", L"idle", L"info"}));
    run.Carry(lifecycle.StartTimerFired()); // a stale timer only stops
    EXPECT_EQ(window.Calls.back().What, L"cancel");
    EXPECT_EQ(lifecycle.State(), RunState::Idle);
}

// A Stop that the encoder's window takes: the run goes on showing what the
// encoder writes until it exits, then the window is idle without a box.
TEST_F(Running, StopTakenShowsTheEncodersLastTextUntilItExits) {
    lifecycle.Drop(1);
    lifecycle.StartTimerFired();
    port.Polls = {{L"INIT 7", L"ENC_START 1 10", L"PASS_START", L"PROGRESS 4 1 1 1"},
                  {L"PROGRESS 5 2048 1 1"},
                  {}};
    int waits = 0;
    window.OnWait = [&] {
        if (++waits == 1) {
            run.Carry(lifecycle.Stop());
            EXPECT_EQ(lifecycle.State(), RunState::Stopping);
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Requests, (std::vector<uint32_t>{7}));
    EXPECT_EQ(window.LastStatus(),
              L"\r\nPass 1/1 (50%)\r\nFrame 5/10 (1 FPS)\r\nSize: 2 KB\r\nETA 0:00:00");
    EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"busy", L"wait", L"wait", L"wait", L"idle"}));
}

// A minimised window shows no status: the text waits for the first poll
// after the window is restored, and a box draws it first. The bar follows
// every poll, for the taskbar button.
TEST_F(Running, AMinimisedWindowsStatusWaitsForItsRestoreOrABox) {
    port.Polls = {{L"ENC_START 1 10", L"PASS_START", L"PROGRESS 1 1 1 1"},
                  {L"PROGRESS 2 1 1 1"},
                  {L"PROGRESS 3 1 1 1"},
                  {L"PROGRESS 4 1 1 1", L"ERROR :Disk nearly full"},
                  {L"PROGRESS 5 1 1 1"}};
    window.Minimised = true;
    int waits = 0;
    window.OnWait = [&] {
        window.Minimised = ++waits != 2; // restored for the third poll only
        return true;
    };
    Run();
    std::vector<std::wstring> shown;
    for (const auto& call : window.Calls) {
        if (call.What == L"status") {
            const std::size_t frame = call.Text.find(L"Frame ");
            shown.push_back(
                frame == std::wstring::npos ? L"text" : L"frame " + call.Text.substr(frame + 6, 1));
        } else if (call.What == L"progress") {
            shown.push_back(L"bar");
        } else if (call.What != L"wait") {
            shown.push_back(call.What);
        }
    }
    // The last line, read while minimised, is drawn at the run's end.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"busy", L"text", L"bar", L"bar", L"frame 3",
                                                L"bar", L"frame 4", L"bar", L"error", L"bar",
                                                L"frame 5", L"idle"}));
}

// The box that ends a run stands over the status as the run left it: at the
// line that failed, or at the encoder's last line, minimised or not; never
// over "Waiting for Tolvane to start...". Under it the tool reads no more of
// the encoder's output: the run is over.
TEST(RunEnd, TheLastBoxStandsOverTheStatusOfItsLineAndReadsNothing) {
    const struct {
        const char* Name;
        std::deque<std::vector<std::wstring>> Polls;
        uint32_t ExitCode;
        const wchar_t* Box;
        const wchar_t* Status; // the start of what the status shows under the box
    } cases[] = {
        {"a malformed line after a burst",
         {{L"ENC_START 1 10", L"PASS_START", L"PROGRESS 1 1 1 1"},
          {L"PROGRESS 2 1 1 1", L"INIT x", L"PROGRESS 3 1 1 1"}},
         0,
         L"failure",
         L"\r\nPass 1/1 (20%)\r\nFrame 2/10"},
        {"a fault that leaves its own text",
         {{L"ENC_START 0 10", L"PROGRESS 4 1 1 1"}},
         0,
         L"failure",
         L"\r\nPass 0/0 (40%)\r\nFrame 4/10"},
        {"an exit without ENC_END",
         {{L"ENC_START 1 10", L"PASS_START"}, {L"PROGRESS 6 1 1 1"}},
         1,
         L"failure",
         L"\r\nPass 1/1 (60%)\r\nFrame 6/10"},
        {"an exit at the first line",
         {{L"ENC_START 1 10", L"PASS_START", L"PROGRESS 7 1 1 1"}},
         1,
         L"failure",
         L"\r\nPass 1/1 (70%)\r\nFrame 7/10"},
        {"success",
         {{L"ENC_START 1 10", L"PASS_START", L"PASS_END", L"ENC_END"}},
         0,
         L"info",
         L"\r\n\r\nPass 1/1\r\nComplete"},
    };
    for (const auto& c : cases) {
        for (const bool minimised : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (minimised ? ", minimised" : ""));
            RecordingWindow window;
            ScriptedPort port;
            RunLifecycle lifecycle;
            EncodeRun run{window, port, lifecycle, L"."};
            port.Polls = c.Polls;
            port.ExitCodeValue = c.ExitCode;
            window.Minimised = minimised;
            std::wstring underBox;
            window.UnderBox = [&](const std::wstring& box) {
                if (box == c.Box) {
                    underBox = window.LastStatus();
                    run.DrainPipe(); // the window's timer, had it been started
                }
            };
            lifecycle.Drop(1);
            run.Carry(lifecycle.StartTimerFired());
            ASSERT_EQ(window.Only(c.Box).size(), 1u);
            EXPECT_EQ(underBox.rfind(c.Status, 0), 0u)
                << std::string(underBox.begin(), underBox.end());
            EXPECT_TRUE(window.Flowing.empty());
            EXPECT_EQ(port.Keeps, 0);
        }
    }
}

// An encoder that exits without ENC_END failed, unless a Stop of the user
// reached it or it said why with ERROR; the box claims only what the tool knows.
TEST(RunEnd, SaysWhatTheToolKnows) {
    const wchar_t* const kUnfinished = L"Tolvane exited before reporting the end of the encode";
    const struct {
        const char* Name;
        std::deque<std::vector<std::wstring>> Polls;
        uint32_t ExitCode;
        bool PressStop; // at the first wait
        std::vector<std::wstring> Kinds;
        std::wstring Failure;
    } cases[] = {
        {"ENC_END, whatever the exit code",
         {{L"ENC_END"}},
         5,
         false,
         {L"busy", L"wait", L"idle", L"info"},
         L""},
        {"an exit without ENC_END",
         {{L"ENC_START 1 10", L"PASS_START"}},
         3,
         false,
         {L"busy", L"wait", L"failure", L"idle"},
         L" (exit code 3)."},
        // Ended well before it began, as after its own question was cancelled.
        {"a clean exit before ENC_START",
         {{L"VERSION 1 0 1.0"}},
         0,
         false,
         {L"busy", L"wait", L"idle"},
         L""},
        {"a failing exit before ENC_START",
         {{}},
         2,
         false,
         {L"busy", L"wait", L"failure", L"idle"},
         L" (exit code 2)."},
        {"a clean exit after ENC_START",
         {{L"ENC_START 1 10"}},
         0,
         false,
         {L"busy", L"wait", L"failure", L"idle"},
         L" (exit code 0)."},
        {"a crash",
         {{L"ENC_START 1 10"}, {L"PASS_START"}},
         0xC0000005u,
         false,
         {L"busy", L"wait", L"wait", L"failure", L"idle"},
         L" (exit code 0xC0000005)."},
        {"an ERROR said why",
         {{L"ERROR :Disk full"}},
         1,
         false,
         {L"busy", L"error", L"wait", L"idle"},
         L""},
        {"a Stop", {{L"INIT 7"}, {}}, 0, true, {L"busy", L"wait", L"wait", L"idle"}, L""},
        // The request reached nobody: the encoder's exit that follows is unexplained.
        {"a Stop before INIT",
         {{}, {L"ENC_START 1 10"}},
         0,
         true,
         {L"busy", L"wait", L"wait", L"failure", L"idle"},
         L" (exit code 0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        EncodeRun run{window, port, lifecycle, L"."};
        port.Polls = c.Polls;
        port.ExitCodeValue = c.ExitCode;
        lifecycle.Drop(1);
        lifecycle.StartTimerFired();
        bool pressed = false;
        window.OnWait = [&] {
            if (c.PressStop && !pressed) {
                pressed = true;
                run.Carry(lifecycle.Stop());
            }
            return true;
        };
        EXPECT_EQ(run.RunEncode(), RunAction::None);
        std::vector<std::wstring> kinds;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"progress") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, c.Kinds);
        const auto failures = window.Only(L"failure");
        if (!c.Failure.empty()) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].Text, kUnfinished + c.Failure);
        } else {
            EXPECT_TRUE(failures.empty());
        }
        EXPECT_EQ(lifecycle.State(), RunState::Idle);
        EXPECT_EQ(port.Closes, 1);
        EXPECT_EQ(port.CloseCalls, 1);
        EXPECT_EQ(port.CloseCallsBeforeEnd, 0);
    }
}

TEST_F(Running, FailuresGoThroughTheOneErrorPath) {
    const struct {
        const char* Name;
        bool FailStart;
        bool FailRead;
        std::vector<std::wstring> Lines;
        std::wstring Description;
    } cases[] = {
        {"start",
         true,
         false,
         {},
         L"Unable to create the process, make sure the EXE path is correct."},
        {"read", false, true, {}, L"Unable to read from the pipe."},
        {"message",
         false,
         false,
         {L"ENC_END", L"INIT x", L"ERROR :not shown"},
         L"Argument 0 is not"},
    };
    for (const auto& c : cases) {
        RecordingWindow w;
        ScriptedPort p;
        RunLifecycle l;
        EncodeRun r{w, p, l, L"."};
        p.FailStart = c.FailStart;
        p.FailRead = c.FailRead;
        if (!c.Lines.empty()) {
            p.Polls = {c.Lines};
        }
        r.RunEncode();
        const auto errors = w.Only(L"failure");
        ASSERT_EQ(errors.size(), 1u) << c.Name;
        EXPECT_EQ(errors[0].Text.rfind(c.Description, 0), 0u) << c.Name;
        EXPECT_EQ(w.Calls.back().What, L"idle") << c.Name; // no Done box, even after ENC_END
        EXPECT_EQ(p.Closes, 1) << c.Name;
        EXPECT_EQ(p.CloseCalls, 1) << c.Name;
        EXPECT_EQ(p.CloseCallsBeforeEnd, 1) << c.Name; // the failure came first
    }
}

TEST_F(Running, ClosingWindowEndsTheLoopWithoutLayoutOrBox) {
    port.Polls = {{L"ENC_END"}, {L"ENC_START 1 1"}, {L"PASS_START"}};
    int waits = 0;
    window.OnWait = [&] { return ++waits < 2; };
    Run();
    EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"busy", L"wait", L"wait"}));
    EXPECT_EQ(port.Closes, 1);
    EXPECT_EQ(port.CloseCalls, 1);
    EXPECT_EQ(port.CloseCallsBeforeEnd, 1); // let go while it runs
    EXPECT_EQ(port.Polls.size(), 1u);
}

TEST_F(Running, BurstOfProgressIsHandledInOnePollAndShownOnceAsItsLastLineLeftIt) {
    std::vector<std::wstring> burst{L"ENC_START 1 100000", L"PASS_START"};
    for (int frame = 1; frame <= 100000; ++frame) {
        burst.push_back(L"PROGRESS " + std::to_wstring(frame) + L" 1048576 25 1000");
    }
    port.Polls = {burst};
    Run();
    EXPECT_EQ(window.Only(L"wait").size(), 1u);
    ASSERT_EQ(window.Only(L"progress").size(), 1u);
    EXPECT_DOUBLE_EQ(window.Only(L"progress").back().Fraction, 1.0);
    ASSERT_EQ(window.Only(L"status").size(), 2u); // the waiting text, then the last line's
    EXPECT_EQ(window.LastStatus(), L"\r\nPass 1/1 (100%)\r\nFrame 100000/100000 (25 FPS)\r\n"
                                   L"Size: 1 MB\r\nETA 0:00:01");
}

// Output that arrives between polls is handled as it comes, in order, and
// shown at the next poll; a box in the middle shows the run as at its line,
// and a malformed line ends the run as the first fault, wherever it comes.
TEST_F(Running, OutputBetweenPollsIsHandledInOrderAndShownAtTheNextPoll) {
    window.ArrivalsPerWait = 2;
    port.Polls = {{L"ENC_START 1 10", L"PASS_START"},
                  {L"PROGRESS 1 1 1 1"},
                  {L"PROGRESS 2 1 1 1", L"ERROR :mid-burst", L"PROGRESS 3 1 1 1"},
                  {L"PROGRESS 4 1 1 1"},
                  {L"INIT x", L"PROGRESS 5 1 1 1"},
                  {L"ENC_END"}};
    Run();
    std::vector<std::wstring> shown; // each status by its frame, and the boxes
    for (const auto& call : window.Calls) {
        if (call.What == L"status") {
            const std::size_t frame = call.Text.find(L"Frame ");
            shown.push_back(frame == std::wstring::npos ? L"text" : call.Text.substr(frame + 6, 1));
        } else if (call.What != L"progress") {
            shown.push_back(call.What);
        }
    }
    EXPECT_EQ(shown,
              (std::vector<std::wstring>{L"busy", L"text", L"arrival", L"arrival", L"2", L"error",
                                         L"wait", L"4", L"arrival", L"failure", L"idle"}));
    EXPECT_EQ(port.Polls.size(), 1u) << "read on after the fault";
}

TEST_F(Running, EachRunStartsWithFreshCounters) {
    port.Polls = {{L"INIT 9", L"ENC_START 2 10", L"PASS_START", L"ENC_END"}};
    Run();
    EXPECT_TRUE(run.Progress().Succeeded());
    EXPECT_TRUE(run.Progress().Started());
    port.Started.clear();
    port.Polls = {{L"PASS_START"}};
    Run();
    EXPECT_EQ(port.Started, L"C:\\tool\\tolvane.exe|C:\\clips\\a.avs|-x l -2");
    EXPECT_FALSE(run.Progress().Succeeded());
    EXPECT_FALSE(run.Progress().Started());
    EXPECT_EQ(run.Progress().EncoderWindow(), 0u);
    EXPECT_EQ(run.Progress().PassCount(), 0);
    EXPECT_EQ(run.Progress().FrameCount(), 0);
    EXPECT_EQ(run.Progress().CurrentPass(), 1);
    // Ended cleanly before ENC_START: the mark of the run before is not its own.
    EXPECT_TRUE(window.Only(L"failure").empty());

    // An ERROR explains its own run's end only: the next run that ends
    // unfinished says so again, as the first of its kind did.
    const std::wstring kUnfinished =
        L"Tolvane exited before reporting the end of the encode (exit code 1).";
    port.ExitCodeValue = 1;
    port.Polls = {{L"ENC_START 1 10"}};
    Run();
    EXPECT_EQ(window.TextsOf(L"failure"), (std::vector<std::wstring>{kUnfinished}));
    port.Polls = {{L"ENC_START 1 10", L"ERROR :Cannot open file"}};
    Run();
    EXPECT_EQ(window.TextsOf(L"error"), (std::vector<std::wstring>{L"Cannot open file"}));
    EXPECT_EQ(window.TextsOf(L"failure"), (std::vector<std::wstring>{kUnfinished}));
    port.Polls = {{L"ENC_START 1 10"}};
    Run();
    EXPECT_EQ(window.TextsOf(L"failure"), (std::vector<std::wstring>{kUnfinished, kUnfinished}));
    // And one that ends cleanly before ENC_START, after one that began, says nothing.
    port.ExitCodeValue = 0;
    port.Polls = {{L"ENC_START 1 10"}};
    Run();
    port.Polls = {{L"VERSION 1 0 1.0"}};
    Run();
    EXPECT_EQ(window.TextsOf(L"failure").size(), 3u);
}

// A malformed line after Yes to closing ends the run, and the tool closes
// all the same: it never stays open with close requests ignored.
TEST_F(Running, AFaultAfterYesToClosingStillClosesTheTool) {
    lifecycle.Drop(1);
    lifecycle.StartTimerFired();
    port.Polls = {{L"INIT 7"}, {L"INIT x"}, {L"ENC_END"}};
    int waits = 0;
    window.OnWait = [&] {
        if (++waits == 1) {
            run.Carry(lifecycle.CloseRequested()); // Yes
        }
        return true;
    };
    run.Carry(Run());
    EXPECT_EQ(lifecycle.State(), RunState::Closed);
    EXPECT_EQ(window.Calls.back().What, L"destroy");
    EXPECT_EQ(window.Only(L"destroy").size(), 1u);
}

// While a box is open during a run, the window keeps taking the encoder's
// output into the link's store (the run's DrainPipe, from a timer that the
// box's loop dispatches), so that the encoder never waits for the tool; a
// box within a box changes nothing, and a box after the run keeps nothing.
TEST_F(Running, OutputKeepsFlowingWhileABoxIsOpenDuringTheRun) {
    port.Polls = {{L"INIT 7", L"ERROR :Disk nearly full"}, {L"ENC_END"}};
    int boxes = 0;
    window.UnderBox = [&](const std::wstring& box) {
        ++boxes;
        run.DrainPipe(); // the window's timer
        if (box == L"error") {
            EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on"}));
            run.Carry(lifecycle.CloseRequested()); // remembered, then asked once the box closes
        }
    };
    window.Answer = [&](const std::wstring&) {
        EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on", L"off", L"on"}));
        return false;
    };
    lifecycle.Drop(1);
    lifecycle.StartTimerFired();
    run.Carry(Run());
    EXPECT_EQ(boxes, 3); // the ERROR, the close question, the Done box
    EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on", L"off", L"on", L"off"}));
    EXPECT_EQ(port.Keeps, 2); // none under the Done box: the encoder is gone
    run.DrainPipe();
    EXPECT_EQ(port.Keeps, 2);
}

// The system's own modal loops (the system menu open, the window held by its
// caption) stop the run's polls as a box does: the output is kept there as
// well, once for loops and boxes within each other, and only during a run.
TEST_F(Running, OutputIsKeptInTheWindowsModalLoopsAsUnderABox) {
    port.Polls = {{L"INIT 7"}, {L"ENC_END"}};
    int waits = 0;
    window.OnWait = [&] {
        if (++waits != 1) {
            return true;
        }
        run.ModalLoopEntered(); // the system menu
        EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on"}));
        run.DrainPipe();
        EXPECT_EQ(port.Keeps, 1);
        run.ShowNotice(L"Dedicated", L"Hidden"); // a box from within the loop
        run.ModalLoopEntered();                  // a move within it
        run.ModalLoopLeft();
        EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on"}));
        run.ModalLoopLeft();
        EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on", L"off"}));
        run.ModalLoopLeft(); // one leave too many changes nothing
        run.ModalLoopEntered();
        EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on", L"off", L"on"}));
        run.ModalLoopLeft();
        return true;
    };
    Run();
    // None under the Done box: the encoder is gone.
    EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on", L"off", L"on", L"off"}));
    run.ModalLoopEntered(); // after the run: nothing to keep
    run.DrainPipe();
    run.ModalLoopLeft();
    EXPECT_EQ(window.Flowing.size(), 4u);
    EXPECT_EQ(port.Keeps, 1);
}

// The start timer may fire within the system menu's loop, and the run then
// lives inside it: its boxes keep the output all the same.
TEST_F(Running, ARunStartedWithinAModalLoopKeepsTheOutputUnderItsBoxes) {
    port.Polls = {{L"INIT 7", L"ERROR :Disk nearly full"}, {L"ENC_END"}};
    window.UnderBox = [&](const std::wstring& box) {
        if (box == L"error") {
            EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on"}));
            run.DrainPipe();
        }
    };
    run.ModalLoopEntered();
    Run();
    run.ModalLoopLeft();
    EXPECT_EQ(port.Keeps, 1);
    EXPECT_EQ(window.Flowing, (std::vector<std::wstring>{L"on", L"off"}));
}

// The user closes the window during a run and answers Yes: the run goes on
// until the encoder has exited, sending the close request at every poll
// until the encoder's window takes it, and shows that it waits for it.
TEST_F(Running, ClosingWaitsForTheEncoderAndSendsTheRequestUntilItIsTaken) {
    lifecycle.Drop(1);
    lifecycle.StartTimerFired();
    port.Polls = {{L"VERSION 1 0 :1"},
                  {L"ENC_START 1 10", L"PASS_START", L"PROGRESS 5 1 1 1"},
                  {L"INIT 7"},
                  {L"PROGRESS 10 1 1 0", L"PASS_END", L"ENC_END"},
                  {}};
    port.DeliverCloseRequests = [](uint32_t encoderWindow) { return encoderWindow == 7; };
    int waits = 0;
    window.OnWait = [&] {
        if (++waits == 1) { // a close request of the window, and Yes to the question
            run.Carry(lifecycle.CloseRequested());
        }
        return true;
    };
    EXPECT_EQ(Run(), RunAction::DestroyWindow);
    // Before INIT the request reaches nobody; after it, it is taken once.
    EXPECT_EQ(port.Requests, (std::vector<uint32_t>{0, 0, 7}));
    EXPECT_EQ(window.LastStatus(), L"\r\n\r\nWaiting for Tolvane to stop...");
    for (const auto& status : window.Only(L"status")) {
        EXPECT_EQ(status.Text.find(L"Frame"), std::wstring::npos) << "a run text while closing";
    }
    // The window goes once the encoder has exited: no idle layout, no Done box.
    EXPECT_EQ(Kinds(), (std::vector<std::wstring>{L"busy", L"wait", L"ask", L"wait", L"wait",
                                                  L"wait", L"wait"}));
    ASSERT_EQ(window.Only(L"ask").size(), 1u);
    EXPECT_EQ(window.Only(L"ask")[0].Text, L"An encode is running. Stop it and close TolvaneDrop?");
    EXPECT_EQ(port.Closes, 1);
    EXPECT_EQ(port.CloseCalls, 1);
    EXPECT_EQ(port.CloseCallsBeforeEnd, 0); // it exited first
    EXPECT_EQ(lifecycle.State(), RunState::Closed);
}

// What the user, or Windows, does during a run, as the window hands it to the run.
enum class Act { Nothing, Stop, CloseYes, WindowGoes, SessionEnds, Pause, PauseThenSessionEnds };

// Carries out `act` through the run's Carry, as the window does (the close
// question is answered Yes); false when the window goes.
bool Perform(Act act, EncodeRun& run, RunLifecycle& lifecycle) {
    switch (act) {
    case Act::Nothing:
        return true;
    case Act::Stop:
        run.Carry(lifecycle.Stop());
        return true;
    case Act::CloseYes:
        run.Carry(lifecycle.CloseRequested());
        return true;
    case Act::WindowGoes:
        return false;
    case Act::Pause:
        run.Carry(lifecycle.PauseToggled());
        return true;
    case Act::PauseThenSessionEnds:
        run.Carry(lifecycle.PauseToggled());
        [[fallthrough]];
    case Act::SessionEnds:
        // WM_ENDSESSION, then the window's WM_DESTROY: all is let go before
        // the window answers, after which Windows may end the process.
        run.Carry(lifecycle.SessionEnding());
        run.EndRun();
        return lifecycle.KeepsPolling();
    }
    return true;
}

// A run with what it holds of the system; the events of the window go
// through the run's Carry, as the window's do.
class Holding : public testing::Test {
  protected:
    RecordingWindow window;
    ScriptedPort port;
    RunLifecycle lifecycle;
    RecordingHolds holds;
    EncodeRun run{window, port, lifecycle, L".", holds};

    RunAction Run() {
        lifecycle.Drop(1);
        lifecycle.StartTimerFired();
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        run.SetNextRun(L"C:\\clips\\clip one.avs", L"-x l");
        return run.RunEncode();
    }
};

// A peer once kept its power request after a batch, and the PC never slept
// again: every end of a run gives back what it holds, before any box that
// may stay open all night.
TEST_F(Holding, EveryEndLetsTheSystemSleepAndShutDownAgain) {
    const struct {
        const char* Name;
        std::deque<std::vector<std::wstring>> Polls;
        bool FailStart;
        bool FailRead;
        Act AtFirstWait;
    } cases[] = {
        {"the Done box", {{L"INIT 7", L"ENC_END"}}, false, false, Act::Nothing},
        {"an unfinished encode", {{L"ENC_START 1 10"}}, false, false, Act::Nothing},
        {"the error path", {{L"INIT x"}}, false, false, Act::Nothing},
        {"a pipe that fails", {{L"INIT 7"}}, false, true, Act::Nothing},
        {"the start failing", {}, true, false, Act::Nothing},
        {"Stop", {{L"INIT 7"}, {}}, false, false, Act::Stop},
        {"closing the tool", {{L"INIT 7"}, {}}, false, false, Act::CloseYes},
        {"the window going", {{L"INIT 7"}, {}}, false, false, Act::WindowGoes},
        {"the session's end", {{L"INIT 7"}, {}}, false, false, Act::SessionEnds},
        {"the session's end while paused",
         {{L"INIT 7"}, {}},
         false,
         false,
         Act::PauseThenSessionEnds},
        {"the encoder's exit while paused", {{L"INIT 7"}, {}}, false, false, Act::Pause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        window.Calls.clear();
        holds = RecordingHolds{};
        port.Polls = c.Polls;
        port.FailStart = c.FailStart;
        port.FailRead = c.FailRead;
        port.Closes = 0;
        port.CloseCalls = 0;
        bool heldUnderABox = false;
        window.OnCall = [&](const std::wstring& what) {
            if (what == L"info" || what == L"failure") {
                heldUnderABox = heldUnderABox || holds.HoldsAnything() || port.Suspended;
            }
        };
        int waits = 0;
        window.OnWait = [&] {
            if (++waits > 1) {
                return true;
            }
            EXPECT_TRUE(holds.Awake);
            EXPECT_TRUE(holds.Blocking);
            EXPECT_EQ(holds.Reason, L"TolvaneDrop is encoding clip one.avs");
            EXPECT_EQ(port.CloseCalls, 0) << "let go before the end";
            const bool stays = Perform(c.AtFirstWait, run, lifecycle);
            if (c.AtFirstWait == Act::Pause) {
                EXPECT_FALSE(holds.Awake); // the system may sleep while the encoder does
                EXPECT_TRUE(holds.Blocking);
            }
            if (c.AtFirstWait == Act::SessionEnds || c.AtFirstWait == Act::PauseThenSessionEnds) {
                // Let go before the window's answer.
                EXPECT_FALSE(holds.HoldsAnything());
                EXPECT_FALSE(port.Suspended);
                EXPECT_EQ(port.Closes, 1);
            }
            return stays;
        };
        lifecycle = RunLifecycle{};
        Run();
        EXPECT_FALSE(heldUnderABox);
        EXPECT_FALSE(holds.HoldsAnything());
        EXPECT_FALSE(port.Suspended);
        EXPECT_EQ(port.Closes, 1);
        if (c.AtFirstWait != Act::SessionEnds && c.AtFirstWait != Act::PauseThenSessionEnds) {
            EXPECT_EQ(port.CloseCalls, 1);
        }
        if (c.FailStart) {
            EXPECT_EQ(std::count(holds.Calls.begin(), holds.Calls.end(),
                                 L"awake TolvaneDrop is encoding clip one.avs"),
                      0);
        }
    }
}

TEST_F(Holding, PauseLetsTheSystemSleepAndStopResumesTheEncoderBeforeItsCloseRequest) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            run.Carry(lifecycle.PauseToggled());
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            EXPECT_TRUE(holds.Blocking);
            break;
        case 2:
            run.Carry(lifecycle.PauseToggled());
            EXPECT_FALSE(port.Suspended);
            EXPECT_TRUE(holds.Awake);
            EXPECT_EQ(holds.Reason, L"TolvaneDrop is encoding clip one.avs");
            break;
        case 3:
            run.Carry(lifecycle.PauseToggled());
            run.Carry(lifecycle.Stop()); // a suspended window could not take the request
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"suspend", L"resume", L"suspend",
                                                        L"resume", L"request 7", L"close"}));
    EXPECT_EQ(window.TextsOf(L"paused"), (std::vector<std::wstring>{L"yes", L"no", L"yes", L"no"}));
    // The status keeps the run's text while paused; a Stop is no failure.
    EXPECT_TRUE(window.Only(L"failure").empty());
    EXPECT_FALSE(holds.HoldsAnything());
}

// Windows asks the encoder's window too whether the session may end, and a
// suspended one cannot answer: a paused encoder runs (and keeps the system
// awake) while Windows asks, and is paused again if the session goes on;
// for the user it stays paused throughout, and Pause resumes it.
TEST_F(Holding, TheSessionsQueryLetsAPausedEncoderAnswerAndItStaysPaused) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            run.Carry(lifecycle.PauseToggled());
            break;
        case 2:
            run.Carry(lifecycle.SessionQueried());
            EXPECT_FALSE(port.Suspended) << "its window could not answer Windows";
            EXPECT_TRUE(holds.Awake);
            EXPECT_EQ(holds.Reason, L"TolvaneDrop is encoding clip one.avs");
            EXPECT_TRUE(holds.Blocking);
            EXPECT_TRUE(lifecycle.Paused());
            EXPECT_EQ(window.Only(L"query timer").size(), 1u);
            run.Carry(lifecycle.SessionQueried()); // Windows may ask again
            EXPECT_EQ(window.Only(L"query timer").size(), 2u) << "its timer starts anew";
            break;
        case 3:
            run.Carry(lifecycle.SessionEndCancelled());
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            EXPECT_TRUE(holds.Blocking);
            EXPECT_TRUE(lifecycle.Paused());
            break;
        case 4:
            run.Carry(lifecycle.PauseToggled()); // the user's resume
            EXPECT_FALSE(port.Suspended);
            EXPECT_TRUE(holds.Awake);
            EXPECT_FALSE(lifecycle.Paused());
            run.Carry(lifecycle.SessionEndCancelled()); // a late one pauses nothing
            EXPECT_FALSE(port.Suspended);
            break;
        case 5:
            run.Carry(lifecycle.Stop());
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"suspend", L"resume", L"suspend",
                                                        L"resume", L"request 7", L"close"}));
    // The taskbar shows the user's pause, not the query's short resume.
    EXPECT_EQ(window.TextsOf(L"paused"), (std::vector<std::wstring>{L"yes", L"yes", L"no"}));
    EXPECT_FALSE(holds.HoldsAnything());
}

// Windows need not say that the session goes on to a window that refused its
// end: the query timer's end pauses the encoder again, as that word would.
TEST_F(Holding, TheQueryTimersEndPausesTheEncoderAgain) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            run.Carry(lifecycle.PauseToggled());
            run.Carry(lifecycle.SessionQueried());
            EXPECT_FALSE(port.Suspended);
            EXPECT_EQ(window.Only(L"query timer").size(), 1u);
            break;
        case 2:
            run.Carry(lifecycle.SessionQueryTimedOut()); // the window's timer
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            EXPECT_TRUE(lifecycle.Paused());
            run.Carry(lifecycle.SessionQueryTimedOut()); // once is enough
            break;
        case 3:
            run.Carry(lifecycle.Stop());
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"suspend", L"resume", L"suspend",
                                                        L"resume", L"request 7", L"close"}));
}

// An encoder that writes ERROR and exits leaves its box open, maybe all
// night: as soon as the window's timer finds it gone, the system may sleep
// and shut down again, whatever box is open, and nothing takes them back
// while the run reads what is left. A paused one is paused no more.
TEST(ExitUnderABox, LetsTheSystemGoAtOnceWhateverBoxIsOpen) {
    const struct {
        const char* Name;
        const wchar_t* Box;
        bool PausedFirst;
    } cases[] = {
        {"the encoder's ERROR", L"error", false},
        {"the close question", L"ask", false},
        {"the hidden message", L"info", false},
        {"the encoder's ERROR while paused", L"error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingHolds holds;
        EncodeRun run{window, port, lifecycle, L".", holds};
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        port.Polls = {{L"INIT 7", L"ENC_START 1 10", L"PASS_START"},
                      {std::wstring(c.Box) == L"error" ? L"ERROR :Disk full" : L"PROGRESS 1 1 1 1"},
                      {L"PROGRESS 10 1 1 1"},
                      {L"PASS_END", L"ENC_END"}};
        int waits = 0;
        window.OnWait = [&] {
            ++waits;
            if (waits == 1 && c.PausedFirst) {
                run.Carry(lifecycle.PauseToggled());
                EXPECT_FALSE(holds.Awake);
            }
            if (waits == 2 && std::wstring(c.Box) == L"ask") {
                run.Carry(lifecycle.CloseRequested()); // answered No
            }
            if (waits == 2 && std::wstring(c.Box) == L"info") {
                run.ShowNotice(L"Dedicated", L"Hidden");
            }
            return true;
        };
        window.Answer = [](const std::wstring&) { return false; };
        bool opened = false;
        window.UnderBox = [&](const std::wstring& box) {
            if (box != c.Box || opened) {
                return;
            }
            opened = true;
            run.DrainPipe(); // the window's timer, while the encoder runs
            EXPECT_TRUE(holds.Blocking);
            EXPECT_EQ(holds.Awake, !c.PausedFirst);
            EXPECT_FALSE(lifecycle.AllowsSessionEnd(false));
            port.Exited = true;
            run.DrainPipe();
            EXPECT_FALSE(holds.HoldsAnything());
            EXPECT_FALSE(port.Suspended);
            EXPECT_TRUE(lifecycle.AllowsSessionEnd(false));
            EXPECT_FALSE(lifecycle.CanPause());
            EXPECT_FALSE(lifecycle.Paused());
            run.Carry(lifecycle.PauseToggled()); // from outside: nothing to pause
            run.Carry(lifecycle.SessionQueried());
            run.DrainPipe();
            EXPECT_FALSE(holds.HoldsAnything());
        };
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());
        EXPECT_TRUE(opened);
        // The run read the rest, and ended as it would have.
        EXPECT_EQ(window.Only(L"info").back().Text, L"Done: Encode completed successfully!");
        EXPECT_EQ(
            std::count_if(holds.Calls.begin(), holds.Calls.end(),
                          [](const std::wstring& call) { return call.rfind(L"awake", 0) == 0; }),
            1)
            << "taken back after the exit";
        EXPECT_FALSE(holds.HoldsAnything());
        const std::vector<std::wstring> paused{L"yes", L"no"};
        EXPECT_EQ(window.TextsOf(L"paused"), c.PausedFirst ? paused : std::vector<std::wstring>{});
    }
}

// A pause that fails (neither the debugger's hold nor the suspension of every
// thread took) leaves the run as it was: unchecked, the system kept awake,
// and the user told; a later pause may still succeed. So for the pause again
// after the session's query.
TEST_F(Holding, AFailedPauseLeavesTheRunAsItWasAndSaysSo) {
    port.Polls = {{L"INIT 7"}, {}, {}, {}, {}};
    int waits = 0;
    window.OnWait = [&] {
        switch (++waits) {
        case 1:
            port.FailSuspend = true;
            run.Carry(lifecycle.PauseToggled());
            EXPECT_FALSE(lifecycle.Paused());
            EXPECT_TRUE(holds.Awake);
            EXPECT_TRUE(lifecycle.CanPause());
            break;
        case 2:
            port.FailSuspend = false;
            run.Carry(lifecycle.PauseToggled());
            EXPECT_TRUE(port.Suspended);
            EXPECT_FALSE(holds.Awake);
            break;
        case 3:
            run.Carry(lifecycle.SessionQueried());
            port.FailSuspend = true;
            run.Carry(lifecycle.SessionQueryTimedOut());
            EXPECT_FALSE(port.Suspended);
            EXPECT_FALSE(lifecycle.Paused()) << "shown paused over a running encoder";
            EXPECT_TRUE(holds.Awake) << "the system may sleep under a running encoder";
            break;
        case 4:
            run.Carry(lifecycle.Stop());
            break;
        default:
            break;
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls,
              (std::vector<std::wstring>{L"suspend failed", L"suspend", L"resume",
                                         L"suspend failed", L"request 7", L"close"}));
    EXPECT_EQ(window.TextsOf(L"error"),
              (std::vector<std::wstring>{L"Tolvane could not be paused. The encode goes on.",
                                         L"Tolvane could not be paused. The encode goes on."}));
    EXPECT_EQ(window.TextsOf(L"paused"), (std::vector<std::wstring>{L"no", L"yes", L"no"}));
    EXPECT_TRUE(window.Only(L"failure").empty());
    EXPECT_FALSE(holds.HoldsAnything());
}

TEST_F(Holding, LowPriorityAppliesToTheRunningEncoderAndToLaterRuns) {
    EXPECT_EQ(lifecycle.LowPriorityToggled(), RunAction::None); // while idle
    port.Polls = {{L"INIT 7"}, {L"ENC_END"}};
    int waits = 0;
    window.OnWait = [&] {
        if (++waits == 1) {
            run.Carry(lifecycle.LowPriorityToggled());
        }
        return true;
    };
    Run();
    EXPECT_EQ(port.Controls,
              (std::vector<std::wstring>{L"priority low", L"priority normal", L"close"}));

    port.Controls.clear();
    port.Polls = {{L"ENC_END"}};
    Run(); // a normal priority is every encoder's own
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"close"}));

    lifecycle.LowPriorityToggled();
    port.Controls.clear();
    port.Polls = {{L"ENC_END"}};
    Run();
    EXPECT_EQ(port.Controls, (std::vector<std::wstring>{L"priority low", L"close"}));
}

// What follows a run that the user chose sleep or shutdown for: after a
// success, the countdown instead of the Done box, then the action, or the
// system's refusal in an Error box; every other end shows what it shows
// without a choice, and nothing more. At every end the choice is gone.
TEST(WhenDoneEnd, OnlyASuccessActsAndEveryEndClearsTheChoice) {
    const wchar_t* const kDone = L"Done: Encode completed successfully!";
    const std::wstring kPrivilege = L"A required privilege is not held by the client.";
    const struct {
        const char* Name;
        WhenDone Choice;
        bool ChosenWhileIdle; // else at the run's first wait
        std::deque<std::vector<std::wstring>> Polls;
        bool FailStart;
        Act AtFirstWait;
        bool CountdownActs;
        bool Refused; // by the system
        std::vector<std::wstring> Kinds;
        std::vector<std::wstring> Power;
        std::wstring LastBox; // the text of the last box, its start; "" for none
        bool CanCountDown = true;
    } cases[] = {
        {"a success, to sleep",
         WhenDone::Sleep,
         true,
         {{L"INIT 7", L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"countdown", L"info"},
         {L"sleep"},
         kDone},
        {"a success, to shut down",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         // Another program or the user may still refuse the shutdown: the
         // Done box says how the encode ended, and a shutdown that goes on
         // closes the idle tool under it.
         {L"busy", L"idle", L"countdown", L"info"},
         {L"shut down"},
         L"Done: Encode completed successfully!"},
        {"a success, the countdown cancelled",
         WhenDone::ShutDown,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         false,
         false,
         {L"busy", L"idle", L"countdown"},
         {},
         L""},
        {"sleep refused",
         WhenDone::Sleep,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         true,
         {L"busy", L"idle", L"countdown", L"failure"},
         {L"sleep"},
         L"The computer could not be put to sleep: " + kPrivilege},
        {"shutdown refused",
         WhenDone::ShutDown,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         true,
         {L"busy", L"idle", L"countdown", L"failure"},
         {L"shut down"},
         L"The computer could not be shut down: " + kPrivilege},
        {"a success without a choice",
         WhenDone::Nothing,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone},
        {"an unfinished encode",
         WhenDone::ShutDown,
         true,
         {{L"ENC_START 1 10"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"failure", L"idle"},
         {},
         L"Tolvane exited before reporting the end of the encode (exit code 0)."},
        {"an ERROR said why",
         WhenDone::Sleep,
         false,
         {{L"INIT 7"}, {L"ERROR :Disk full"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"error", L"idle"},
         {},
         L"Disk full"},
        {"the error path",
         WhenDone::ShutDown,
         true,
         {{L"ENC_END", L"INIT x"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"failure", L"idle"},
         {},
         L"Argument 0 is not"},
        {"the start failing",
         WhenDone::Sleep,
         true,
         {},
         true,
         Act::Nothing,
         true,
         false,
         {L"busy", L"failure", L"idle"},
         {},
         L"Unable to create the process"},
        {"a Stop",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {}},
         false,
         Act::Stop,
         true,
         false,
         {L"busy", L"idle"},
         {},
         L""},
        {"a Stop, and ENC_END all the same",
         WhenDone::ShutDown,
         true,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Stop,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone},
        {"the tool closing",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::CloseYes,
         true,
         false,
         {L"busy", L"ask", L"destroy"},
         {},
         L""},
        {"the window going",
         WhenDone::Sleep,
         true,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::WindowGoes,
         true,
         false,
         {L"busy"},
         {},
         L""},
        {"the session's end",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::SessionEnds,
         true,
         false,
         {L"busy", L"destroy", L"destroy"},
         {},
         L""},
        // Nothing can count down here: nothing acts, and the Done box says how it ended.
        {"no countdown, to sleep",
         WhenDone::Sleep,
         true,
         {{L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone,
         false},
        {"no countdown, to shut down",
         WhenDone::ShutDown,
         false,
         {{L"INIT 7"}, {L"ENC_END"}},
         false,
         Act::Nothing,
         true,
         false,
         {L"busy", L"idle", L"info"},
         {},
         kDone,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingHolds holds;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", holds, power};
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        port.Polls = c.Polls;
        port.FailStart = c.FailStart;
        if (c.Refused) {
            power.SleepOutcome = power.ShutDownOutcome = {false, 1314, kPrivilege + L"\r\n"};
        }
        window.CanCountDown = c.CanCountDown;
        const auto choose = [&] {
            if (c.Choice != WhenDone::Nothing) {
                lifecycle.WhenDoneChosen(c.Choice);
            }
        };
        if (c.ChosenWhileIdle) {
            choose();
        }
        window.Countdown = [&](WhenDone action) {
            EXPECT_EQ(action, c.Choice);
            // The box may stay open all night, and its shutdown must not wait for the tool.
            EXPECT_FALSE(holds.HoldsAnything());
            EXPECT_EQ(lifecycle.WhenDoneChoice(), WhenDone::Nothing) << "still checked";
            EXPECT_FALSE(lifecycle.AcceptsDrop());
            EXPECT_TRUE(lifecycle.AllowsSessionEnd(false));
            return c.CountdownActs;
        };
        int waits = 0;
        window.OnWait = [&] {
            if (++waits > 1) {
                return true;
            }
            if (!c.ChosenWhileIdle) {
                choose();
            }
            return Perform(c.AtFirstWait, run, lifecycle);
        };
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());

        std::vector<std::wstring> kinds;
        std::wstring lastBox;
        for (const auto& call : window.Calls) {
            if (call.What == L"info" || call.What == L"failure" || call.What == L"error") {
                lastBox = call.Text;
            }
            if (call.What != L"status" && call.What != L"progress" && call.What != L"wait" &&
                call.What != L"cancel") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, c.Kinds);
        EXPECT_EQ(power.Calls, c.Power);
        if (c.LastBox.empty()) {
            EXPECT_EQ(lastBox, L"");
        } else {
            EXPECT_EQ(lastBox.rfind(c.LastBox, 0), 0u)
                << std::string(lastBox.begin(), lastBox.end());
        }
        EXPECT_EQ(lifecycle.WhenDoneChoice(), WhenDone::Nothing) << "not cleared";
        EXPECT_FALSE(holds.HoldsAnything());
        if (lifecycle.State() != RunState::Closed) {
            EXPECT_TRUE(lifecycle.AcceptsDrop()) << "a box is still counted as open";
        }
    }
}

// A choice made while idle is for the next run, and that run's end clears it:
// the run after it ends with the Done box again.
TEST(WhenDoneEnd, AChoiceMadeWhileIdleIsForTheNextRunOnly) {
    RecordingWindow window;
    ScriptedPort port;
    RunLifecycle lifecycle;
    RecordingPower power;
    EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
    lifecycle.WhenDoneChosen(WhenDone::Sleep);
    for (int i = 0; i < 2; ++i) {
        port.Polls = {{L"ENC_END"}};
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());
    }
    std::vector<std::wstring> boxes;
    for (const auto& call : window.Calls) {
        if (call.What == L"countdown" || call.What == L"info") {
            boxes.push_back(call.What + L" " + call.Text);
        }
    }
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"countdown sleep",
                                                L"info Done: Encode completed successfully!",
                                                L"info Done: Encode completed successfully!"}));
    EXPECT_EQ(power.Calls, (std::vector<std::wstring>{L"sleep"}));
}

// While the countdown runs: a close of the tool cancels it and the tool
// closes; the session's end by other means is allowed, as when idle. Neither
// touches the computer, even if the count ran out at that moment.
TEST(WhenDoneEnd, TheToolsCloseOrTheSessionsEndUnderTheCountdownLeaveTheComputerAlone) {
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "the session's end" : "a close of the tool");
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
        window.Countdown = [&](WhenDone) {
            if (sessionEnds) {
                EXPECT_TRUE(lifecycle.AllowsSessionEnd(false));
                run.Carry(lifecycle.SessionEnding());
            } else {
                run.Carry(lifecycle.CloseRequested());
            }
            return true;
        };
        lifecycle.WhenDoneChosen(WhenDone::ShutDown);
        port.Polls = {{L"ENC_END"}};
        lifecycle.Drop(1);
        run.Carry(lifecycle.StartTimerFired());
        std::vector<std::wstring> kinds;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"wait" && call.What != L"cancel") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, sessionEnds ? (std::vector<std::wstring>{L"busy", L"idle", L"countdown",
                                                                  L"destroy"})
                                     : (std::vector<std::wstring>{L"busy", L"idle", L"countdown",
                                                                  L"end countdown", L"destroy"}));
        EXPECT_TRUE(power.Calls.empty());
        EXPECT_EQ(lifecycle.State(), RunState::Closed);
    }
}

// Running out of memory anywhere in a run, in the run's own work or in what
// the window does for it, ends the run through its error path; nothing leaves
// RunEncode.
// Every box is modal: while it is open, its own message loop dispatches the
// window's close request or the session's end. The run counts each box as
// open while the window's call lasts, and carries out what a close under it
// asked only once the call has returned; the session's end goes at once.
TEST(Boxes, ACloseOrTheSessionsEndUnderEachBoxIsCarriedOutOnceItHasReturned) {
    enum class Source {
        EncoderError,
        Unfinished,
        ErrorPath,
        Done,
        Countdown,
        AwakeAgain,
        PowerFailure,
        CloseQuestion,
        HiddenNotice
    };
    const struct {
        const char* Name;
        Source From;
        const wchar_t* Box; // the kind of box the event comes under
        bool SessionEnds;   // else a close request
        std::vector<std::wstring> Trace;
    } cases[] = {
        {"ERROR, close",
         Source::EncoderError,
         L"error",
         false,
         {L"error", L"answered", L"ask", L"destroy"}},
        {"ERROR, session",
         Source::EncoderError,
         L"error",
         true,
         {L"error", L"destroy", L"answered", L"destroy"}},
        {"unfinished, close",
         Source::Unfinished,
         L"failure",
         false,
         {L"failure", L"answered", L"destroy"}},
        {"unfinished, session",
         Source::Unfinished,
         L"failure",
         true,
         {L"failure", L"destroy", L"answered"}},
        {"error path, close",
         Source::ErrorPath,
         L"failure",
         false,
         {L"failure", L"answered", L"destroy"}},
        {"error path, session",
         Source::ErrorPath,
         L"failure",
         true,
         {L"failure", L"destroy", L"answered"}},
        {"Done, close", Source::Done, L"info", false, {L"idle", L"info", L"answered", L"destroy"}},
        {"Done, session", Source::Done, L"info", true, {L"idle", L"info", L"destroy", L"answered"}},
        {"countdown, close",
         Source::Countdown,
         L"countdown",
         false,
         {L"idle", L"countdown", L"end countdown", L"answered", L"destroy"}},
        {"countdown, session",
         Source::Countdown,
         L"countdown",
         true,
         {L"idle", L"countdown", L"destroy", L"answered"}},
        {"awake again, close",
         Source::AwakeAgain,
         L"info",
         false,
         {L"idle", L"countdown", L"info", L"answered", L"destroy"}},
        {"awake again, session",
         Source::AwakeAgain,
         L"info",
         true,
         {L"idle", L"countdown", L"info", L"destroy", L"answered"}},
        {"refused shutdown, close",
         Source::PowerFailure,
         L"failure",
         false,
         {L"idle", L"countdown", L"failure", L"answered", L"destroy"}},
        {"refused shutdown, session",
         Source::PowerFailure,
         L"failure",
         true,
         {L"idle", L"countdown", L"failure", L"destroy", L"answered"}},
        // A close under the close question asks the same: the answer decides.
        {"close question, close",
         Source::CloseQuestion,
         L"ask",
         false,
         {L"ask", L"answered", L"destroy"}},
        {"close question, session",
         Source::CloseQuestion,
         L"ask",
         true,
         {L"ask", L"destroy", L"answered", L"destroy"}},
        {"hidden message, close",
         Source::HiddenNotice,
         L"info",
         false,
         {L"info", L"answered", L"destroy"}},
        {"hidden message, session",
         Source::HiddenNotice,
         L"info",
         true,
         {L"info", L"destroy", L"answered"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
        run.SetExePath(L"C:\\tool\\tolvane.exe");
        bool fired = false;
        window.UnderBox = [&](const std::wstring& box) {
            if (fired || box != c.Box || (c.From == Source::AwakeAgain && power.Calls.empty())) {
                return;
            }
            fired = true;
            if (c.SessionEnds) {
                run.Carry(lifecycle.SessionEnding());
                run.EndRun(); // the window's WM_DESTROY
            } else {
                run.Carry(lifecycle.CloseRequested());
            }
            window.Calls.push_back({L"answered", L"", 0});
        };
        int waits = 0;
        window.OnWait = [&] {
            if (++waits == 1 && c.From == Source::CloseQuestion) {
                run.Carry(lifecycle.CloseRequested());
            }
            return lifecycle.KeepsPolling();
        };
        switch (c.From) {
        case Source::EncoderError:
            port.Polls = {{L"INIT 7", L"ERROR :Disk nearly full"}, {}};
            break;
        case Source::Unfinished:
            port.Polls = {{L"ENC_START 1 10"}};
            port.ExitCodeValue = 1;
            break;
        case Source::ErrorPath:
            port.Polls = {{L"INIT x"}};
            break;
        case Source::Done:
            port.Polls = {{L"ENC_END"}};
            break;
        case Source::Countdown:
        case Source::AwakeAgain:
            lifecycle.WhenDoneChosen(WhenDone::Sleep);
            port.Polls = {{L"ENC_END"}};
            break;
        case Source::PowerFailure:
            lifecycle.WhenDoneChosen(WhenDone::ShutDown);
            power.ShutDownOutcome = {false, 5, L"Access is denied."};
            port.Polls = {{L"ENC_END"}};
            break;
        case Source::CloseQuestion:
            port.Polls = {{L"INIT 7"}, {}, {}};
            break;
        case Source::HiddenNotice:
            break;
        }
        if (c.From == Source::HiddenNotice) {
            run.ShowNotice(L"Dedicated", L"Hidden");
        } else {
            run.Drop({L"C:\\clips\\a.avs"}, false, false);
            run.Carry(lifecycle.StartTimerFired());
        }
        std::vector<std::wstring> trace;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"progress" && call.What != L"wait" &&
                call.What != L"busy" && call.What != L"arm" && call.What != L"cancel") {
                trace.push_back(call.What);
            }
        }
        EXPECT_TRUE(fired);
        EXPECT_EQ(trace, c.Trace);
        EXPECT_EQ(lifecycle.State(), RunState::Closed);
        // Nothing acts on a computer whose user is closing the tool or leaving.
        EXPECT_EQ(power.Calls.size(),
                  c.From == Source::AwakeAgain || c.From == Source::PowerFailure ? 1u : 0u);
        EXPECT_FALSE(lifecycle.AcceptsDrop());
    }
}

TEST(RunningOutOfMemory, AnywhereInARunEndsItThroughTheErrorPath) {
    const std::vector<std::wstring> success{L"VERSION 1 0 :1",    L"ENC_START 1 10", L"PASS_START",
                                            L"PROGRESS 10 1 1 0", L"PASS_END",       L"ENC_END"};
    const std::vector<std::wstring> malformed{L"INIT x"};
    const struct {
        const wchar_t* Throws; // the first call of this kind runs out of memory
        const std::vector<std::wstring>& Lines;
        std::vector<std::wstring> Kinds; // what the window shows, in order
        WhenDone Choice = WhenDone::Nothing;
    } cases[] = {
        {L"busy", success, {L"failure", L"idle"}}, // before the encoder starts
        {L"status", success, {L"busy", L"failure", L"idle"}},
        {L"progress", success, {L"busy", L"failure", L"idle"}},
        {L"wait", success, {L"busy", L"failure", L"idle"}},
        {L"idle", success, {L"busy", L"wait", L"failure", L"idle"}},
        {L"info", success, {L"busy", L"wait", L"idle", L"failure", L"idle"}},
        // The countdown: nothing acts, and the box is not counted as open.
        {L"countdown",
         success,
         {L"busy", L"wait", L"idle", L"failure", L"idle"},
         WhenDone::ShutDown},
        // The error path's own box: the run still ends idle, with the encoder let go.
        {L"failure", malformed, {L"busy", L"idle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Throws);
        RecordingWindow window;
        ScriptedPort port;
        RunLifecycle lifecycle;
        RecordingPower power;
        EncodeRun run{window, port, lifecycle, L".", SystemHolds::None(), power};
        if (c.Choice != WhenDone::Nothing) {
            lifecycle.WhenDoneChosen(c.Choice);
            lifecycle.Drop(1);
            lifecycle.StartTimerFired();
        }
        port.Polls = {c.Lines};
        bool thrown = false;
        window.OnCall = [&](const std::wstring& what) {
            if (what == c.Throws && !thrown) {
                thrown = true;
                throw std::bad_alloc();
            }
        };
        run.RunEncode();
        EXPECT_TRUE(thrown);
        std::vector<std::wstring> kinds;
        for (const auto& call : window.Calls) {
            if (call.What != L"status" && call.What != L"progress") {
                kinds.push_back(call.What);
            }
        }
        EXPECT_EQ(kinds, c.Kinds);
        for (const auto& failure : window.Only(L"failure")) {
            EXPECT_EQ(failure.Text, L"Not enough memory for the encoder's output.");
        }
        // The busy layout comes before the encoder's start: nothing to close then.
        EXPECT_EQ(port.Closes, c.Kinds.front() == L"busy" ? 1 : 0);
        EXPECT_EQ(port.Started.empty(), port.Closes == 0);
        EXPECT_TRUE(power.Calls.empty());
        EXPECT_TRUE(lifecycle.AcceptsDrop()) << "a box is still counted as open";
    }
}

} // namespace
