// Drops onto the real window as a user makes them: a real X drag from another
// program, which Wine hands to the tool's OLE drop target as a file list.

#include "DesktopDriver.h"
#include "DragFiles.h"
#include "EncodeRuns.h"
#include "TextConversion.h"
#include "ToolSession.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kNoEncoderText[] =
    L"Unable to create the process, make sure the EXE path is correct.";

// The command line the encoder gets for a source and the option words.
std::string ExpectedCommandLine(const std::wstring& source, const std::string& options) {
    return "x \"" + Narrow(source) + "\" -f " + options;
}

// A point of the window that lies on no control, outside the drop frame.
POINT BesideTheFrame(const ToolSession& tool) {
    const RECT client = ClientRectOnScreen(tool.Window());
    return {client.right - 10, client.top + 10};
}

TEST(WindowDropTest, OneFileStartsTheEncoderWithTheOptionsOfTheCheckBoxes) {
    struct Case {
        bool TwoPass;
        bool Overwrite;
        const char* Options;
    };
    const Case cases[] = {
        {false, false, "-x l"},
        {true, false, "-x l -2"},
        {false, true, "-x l -w"},
        {true, true, "-x l -2 -w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        ToolSession tool;
        ASSERT_EQ(tool.StartFailure(), "");
        // One box at a time: each click has taken effect before the next.
        if (c.TwoPass) {
            ASSERT_TRUE(ClickCentreOf(tool.Controls().TwoPass));
            ASSERT_TRUE(WaitUntil([&] { return tool.IsChecked(tool.Controls().TwoPass); }));
        }
        if (c.Overwrite) {
            ASSERT_TRUE(ClickCentreOf(tool.Controls().Overwrite));
        }
        ASSERT_TRUE(WaitUntil([&] {
            return tool.IsChecked(tool.Controls().TwoPass) == c.TwoPass &&
                   tool.IsChecked(tool.Controls().Overwrite) == c.Overwrite;
        }));

        const std::wstring source = tool.WriteScript(L"clip one.avs", "write ENC_END\n");
        ASSERT_TRUE(DropFiles(tool, {source}));

        std::string commandLine;
        ASSERT_TRUE(tool.WaitForRecord(commandLine));
        EXPECT_EQ(commandLine, ExpectedCommandLine(source, c.Options));
        EXPECT_TRUE(BoxEndsTheRun(tool, L"Done", L"Encode completed successfully!"));
        EXPECT_TRUE(WaitUntil([&] { return tool.RunningEncoders().empty(); }));
    }
}

TEST(WindowDropTest, DropsOtherThanOneFileOnTheFrameStartNothing) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    const std::wstring first = tool.WriteScript(L"a.avs", "write ENC_END\n");
    const std::wstring second = tool.WriteScript(L"b.avs", "write ENC_END\n");

    struct Case {
        const char* What;
        DragOutcome Expected; // what the window answered the drag
        DragResult (*Drag)(const ToolSession&, const std::wstring&, const std::wstring&);
    };
    const Case cases[] = {
        // The frame takes file lists; the tool then ignores one of two files.
        {"two files on the frame", DragOutcome::Accepted,
         [](const ToolSession& t, const std::wstring& a, const std::wstring& b) {
             return DragFilesTo(t.DropPoint(), {a, b}, t.Folder());
         }},
        {"plain text, no file list, on the frame", DragOutcome::Refused,
         [](const ToolSession& t, const std::wstring& a, const std::wstring&) {
             return DragTextTo(t.DropPoint(), Narrow(a), t.Folder(), kHoverForRefusalMs);
         }},
        {"one file beside the frame", DragOutcome::Refused,
         [](const ToolSession& t, const std::wstring& a, const std::wstring&) {
             return DragFilesTo(BesideTheFrame(t), {a}, t.Folder(), kHoverForRefusalMs);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const DragResult drag = c.Drag(tool, first, second);
        ASSERT_EQ(drag.Outcome, c.Expected) << drag.Describe();
        ::Sleep(kSettleMs);
        EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
        EXPECT_FALSE(tool.RecordedCommandLine().has_value()) << *tool.RecordedCommandLine();
        EXPECT_TRUE(tool.RunningEncoders().empty());
    }

    // The same window still starts a run for one file.
    ASSERT_TRUE(DropFiles(tool, {second}));
    std::string commandLine;
    ASSERT_TRUE(tool.WaitForRecord(commandLine));
    EXPECT_EQ(commandLine, ExpectedCommandLine(second, "-x l"));
    EXPECT_TRUE(BoxEndsTheRun(tool, L"Done", L"Encode completed successfully!"));
}

// While a message box of the tool is open the window is disabled, and the
// frame must not take a drop: under the dedication box a run would start
// inside the box's modal loop, with Stop out of reach; under the Done box the
// drop would be taken and then lost or run later.
TEST(WindowDropTest, ADropWhileAMessageBoxIsOpenIsRefused) {
    ToolSession tool;
    ASSERT_EQ(tool.StartFailure(), "");
    const std::wstring source =
        tool.WriteScript(L"clip.avs", "write VERSION 1 0 :1\nwrite ENC_END\n");

    struct Case {
        const char* Box;
        ::testing::AssertionResult (*Open)(const ToolSession&, const std::wstring&);
    };
    const Case cases[] = {
        {"the dedication box",
         [](const ToolSession& t, const std::wstring&) {
             if (!BringToFront(t.Window())) {
                 return ::testing::AssertionFailure() << "the window does not come to the front";
             }
             TypeText(L"knob");
             return ::testing::AssertionSuccess();
         }},
        {"the Done box",
         [](const ToolSession& t, const std::wstring& file) { return DropFiles(t, {file}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Box);
        ASSERT_TRUE(c.Open(tool, source));
        const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
        ASSERT_TRUE(box);
        // Off the frame, as a user would move it to reach the frame.
        MoveBoxAside(box);
        ASSERT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
        tool.ForgetRecord();

        const DragResult drag =
            DragFilesTo(tool.DropPoint(), {source}, tool.Folder(), kHoverForRefusalMs);
        EXPECT_EQ(drag.Outcome, DragOutcome::Refused) << drag.Describe();
        ::Sleep(kSettleMs);
        EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
        EXPECT_FALSE(tool.RecordedCommandLine().has_value());
        ASSERT_TRUE(PressBoxButton(box, IDOK));
        ::Sleep(kSettleMs);
        EXPECT_FALSE(tool.RecordedCommandLine().has_value());
        ASSERT_TRUE(NoBoxShows(tool));
    }
}

TEST(WindowDropTest, AMissingEncoderShowsTheErrorBoxAndTheWindowKeepsWorking) {
    ToolSession tool(ToolSession::Encoder::Missing);
    ASSERT_EQ(tool.StartFailure(), "");
    const std::wstring source =
        tool.WriteScript(L"clip.avs", "write VERSION 1 0 :1\nwrite ENC_END\n");
    ASSERT_TRUE(DropFiles(tool, {source}));

    const MessageBoxInfo box = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box.Title, L"Error");
    EXPECT_EQ(box.Text, kNoEncoderText);
    ASSERT_TRUE(PressBoxButton(box, IDOK));
    EXPECT_TRUE(tool.WaitForIdle()) << tool.VisibleControls();
    ASSERT_TRUE(NoBoxShows(tool));

    // Once the encoder is in place, the next drop runs it to the end.
    ASSERT_TRUE(tool.InstallEncoder());
    ASSERT_TRUE(DropFiles(tool, {source}));
    const MessageBoxInfo done = WaitForMessageBox(tool.ProcessId());
    ASSERT_TRUE(done);
    EXPECT_EQ(done.Title, L"Done");
    EXPECT_EQ(done.Text, L"Encode completed successfully!");
    ASSERT_TRUE(PressBoxButton(done, IDOK));
    EXPECT_TRUE(tool.IsIdle()) << tool.VisibleControls();
}

} // namespace
