// The encode run: message handling, status texts, progress fractions and
// the run's loop with its polls, against a recording window.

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

} // namespace
