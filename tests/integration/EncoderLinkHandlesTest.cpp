// The handles of the encoder's start: what the encoder inherits (its pipe end
// and the NUL device, nothing else of the tool's process), who may open the
// pipe, and the runs that leave no handle behind.

#include "encoder_link/core/EncodeError.h"

#include "win32/ScopedWin32.h"

#include "EncoderLinkAccess.h"
#include "EncoderLinkFixture.h"
#include "LeakProbe.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

// The tests look into every part of the link.
using namespace modTolvaneDrop;

namespace {

// The child holds inherited handles at the same values as this process.
AutoCloseHandle HandleInChild(HANDLE child, HANDLE value) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(child, value, ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        return AutoCloseHandle();
    }
    return AutoCloseHandle(copy);
}

// Whether two handles are of one object, asked of the system (Windows 10 and
// later, and Wine; the tests run on no older Windows).
bool SameObject(HANDLE first, HANDLE second) {
    using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
    const HMODULE kernelBase = ::GetModuleHandleW(L"kernelbase.dll");
    const auto compare = kernelBase == nullptr
                             ? nullptr
                             : reinterpret_cast<Compare>(reinterpret_cast<void*>(
                                   ::GetProcAddress(kernelBase, "CompareObjectHandles")));
    if (compare == nullptr) {
        ADD_FAILURE() << "CompareObjectHandles is missing";
        return false;
    }
    return compare(first, second) != FALSE;
}

TEST_F(EncoderLinkTest, OnlyTheWriteEndIsInherited) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n"), L"-x l");
    DWORD flags = 0;
    ASSERT_TRUE(::GetHandleInformation(link.hReadPipe(), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    Lines seen;
    const uint32_t window = WaitForInit(link, seen); // the encoder is up and holds its handles

    // What is written through the child's handle at the write end's value arrives here.
    AutoCloseHandle childWriteEnd = HandleInChild(link.Process(), link.hWritePipe());
    ASSERT_TRUE(childWriteEnd);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(childWriteEnd.get(), "PROBE\r\n", 7, &written, nullptr));
    Lines lines;
    const ULONGLONG giveUp = ::GetTickCount64() + kGiveUpMs;
    while (lines.empty() && ::GetTickCount64() < giveUp) { // the read completes in a moment
        ASSERT_TRUE(ReadLinesCopied(link, lines));
    }
    EXPECT_EQ(lines, Lines{L"PROBE"});

    // At the read end's value the child holds nothing, or another object:
    // which, depends on how many handles the tests before this one left in
    // this process. (Whether the child's handle sees what is written cannot
    // tell: the link's own read, always under way, takes it first.)
    AutoCloseHandle childReadEnd = HandleInChild(link.Process(), link.hReadPipe());
    if (childReadEnd) {
        EXPECT_FALSE(SameObject(childReadEnd.get(), link.hReadPipe()))
            << "the encoder holds the tool's read end";
    }
    // And its own handle at the write end's value is the write end itself.
    EXPECT_TRUE(SameObject(childWriteEnd.get(), link.hWritePipe()));
    ASSERT_TRUE(::WriteFile(link.hWritePipe(), "X", 1, &written, nullptr));

    link.RequestEncoderClose(window);
    ReadAllLines(link);
    EXPECT_EQ(link.Pending(), L"X");
}

// True if the child holds the very event `event` at the event's value: a
// signal set through the child's handle shows on this process's own.
bool ChildHoldsTheEvent(HANDLE child, HANDLE event) {
    const AutoCloseHandle copy = HandleInChild(child, event);
    if (!copy) {
        return false;
    }
    ::ResetEvent(event);
    ::SetEvent(copy.get());
    const bool same = ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    ::ResetEvent(event);
    return same;
}

bool IsInheritable(HANDLE handle) {
    DWORD flags = 0;
    return ::GetHandleInformation(handle, &flags) && (flags & HANDLE_FLAG_INHERIT) != 0;
}

// Whatever else of the tool's process is inheritable (what the program that
// started the tool left so, another run's ends) stays out of the encoder.
TEST_F(EncoderLinkTest, NoOtherInheritableHandleReachesTheEncoder) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const AutoCloseHandle stray(::CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(IsInheritable(stray.get()));
    EncoderLink first;
    first.StartEncoder(StandInPath(), Script("window\r\nwait-close\r\n", L"first.avs"), L"-x l");
    ASSERT_TRUE(IsInheritable(first.hWritePipe()));
    EncoderLink second;
    second.StartEncoder(StandInPath(),
                        Script("window\r\nreport-std std.txt\r\nwait-close\r\n", L"second.avs"),
                        L"-x l");
    Lines seen;
    const uint32_t firstWindow = WaitForInit(first, seen);
    const uint32_t secondWindow = WaitForInit(second, seen); // up, and holding its handles

    // Nothing of the process and thread handles goes to later encoders.
    for (const EncoderLink* link : {&first, &second}) {
        EXPECT_FALSE(IsInheritable(link->Process()));
        EXPECT_FALSE(IsInheritable(link->Thread()));
    }
    EXPECT_FALSE(ChildHoldsTheEvent(second.Process(), stray.get()))
        << "the encoder inherited a handle that is not its own";
    // The other run's write end, at its value in the second encoder: nothing
    // written there arrives at the first run's pipe.
    const AutoCloseHandle otherEnd = HandleInChild(second.Process(), first.hWritePipe());
    DWORD written = 0;
    if (otherEnd && ::WriteFile(otherEnd.get(), "STRAY\r\n", 7, &written, nullptr)) {
        EXPECT_FALSE(LinesCome(first, 500)) << "the second encoder holds the first's pipe";
    }

    // Its own three came through (reported before it takes the close request).
    const std::wstring report = PathOf(L"std.txt");
    EXPECT_TRUE(first.RequestEncoderClose(firstWindow));
    EXPECT_TRUE(second.RequestEncoderClose(secondWindow));
    ReadAllLines(first);
    ReadAllLines(second);
    EXPECT_EQ(ReadWholeFile(report).value_or(""),
              "input char\r\noutput pipe\r\nerror char\r\nread 0\r\n");
}

// Without them a console program started without a window gets a hidden
// console for its empty standard handles, and a read of its input waits for
// good.
TEST_F(EncoderLinkTest, EncoderReadsTheEndOfItsInputAtOnceAndWritesErrorsToNul) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script("report-std std.txt\r\nwrite ENC_END\r\n"), L"-x l");
    const std::wstring report = PathOf(L"std.txt");
    EXPECT_EQ(ReadAllLines(link), Lines{L"ENC_END"});
    EXPECT_EQ(ReadWholeFile(report).value_or(""),
              "input char\r\noutput pipe\r\nerror char\r\nread 0\r\n");
    EXPECT_EQ(::GetFileType(EncoderLinkAccess::NulInput(link)), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_EQ(::GetFileType(EncoderLinkAccess::NulError(link)), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_TRUE(IsInheritable(EncoderLinkAccess::NulInput(link)));
    EXPECT_TRUE(IsInheritable(EncoderLinkAccess::NulError(link)));
}

// The text form of a SID.
std::wstring SidText(PSID sid) {
    ScopedLocalMemory<wchar_t*> text;
    if (sid == nullptr || !::ConvertSidToStringSidW(sid, text.out())) {
        return L"(none)";
    }
    return text.get();
}

std::wstring OwnUserSid() {
    AutoCloseHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.out())) {
        return L"";
    }
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    if (!::GetTokenInformation(token.get(), TokenUser, user.data(), static_cast<DWORD>(user.size()),
                               &size)) {
        return L"";
    }
    return SidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

// Wine enforces no descriptors, but it keeps the one a pipe was made with,
// and that can be read back.
TEST_F(EncoderLinkTest, OnlyTheToolsUserAndSystemMayOpenThePipe) {
    EncoderLink link;
    link.StartEncoder(StandInPath(), Script(""), L"-x l");
    PSID owner = nullptr;
    PACL dacl = nullptr;
    ScopedLocalMemory<PSECURITY_DESCRIPTOR> descriptor;
    ASSERT_EQ(::GetSecurityInfo(link.hReadPipe(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                nullptr, &dacl, nullptr, descriptor.out()),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::wstring user = OwnUserSid();
    ASSERT_NE(user, L"");
    EXPECT_EQ(SidText(owner), user);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "entries may be inherited";
    ASSERT_NE(dacl, nullptr) << "no DACL: everyone may open it";

    std::vector<std::wstring> entries;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        std::wstring entry = L"type " + std::to_wstring(header->AceType) + L" flags " +
                             std::to_wstring(header->AceFlags);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            entry += L" mask " + std::to_wstring(allowed->Mask) + L" " +
                     SidText(reinterpret_cast<PSID>(&allowed->SidStart));
        }
        entries.push_back(entry);
    }
    const std::wstring allowedAll =
        L"type 0 flags 0 mask " + std::to_wstring(FILE_ALL_ACCESS) + L" ";
    EXPECT_EQ(entries, (std::vector<std::wstring>{allowedAll + user, allowedAll + L"S-1-5-18"}));
    ReadAllLines(link);
}

// --- Handles left behind -------------------------------------------------------------------

TEST_F(EncoderLinkTest, RunsLeaveNoHandlesBehind) {
    const std::wstring script = Script("write ENC_START 1 10\r\nwrite ENC_END\r\n");
    const std::wstring missing = folder_ + L"\\missing.exe";
    {
        EncoderLink warmUp; // the first start sets up what Wine keeps for good
        ASSERT_TRUE(Starts(warmUp, StandInPath(), script));
        ReadAllLines(warmUp);
    }
    {
        // So does the first failed one: under Wine the process's first
        // exception takes two handles for good. Counted from here, the slot
        // is the same whichever tests ran before.
        EncoderLink warmUp;
        EXPECT_THROW(warmUp.StartEncoder(missing, script, L"-x l"), EncodeError);
        warmUp.CloseEncoder();
    }
    const uintptr_t slot = SlotOfManyNewHandles();
    for (int run = 0; run < 20; ++run) {
        EncoderLink link; // half the runs are closed by the link's end of life
        ASSERT_TRUE(Starts(link, StandInPath(), script)) << "run " << run;
        ASSERT_EQ(ReadAllLines(link).size(), 2u);
        if (run % 2 == 0) {
            link.CloseEncoder();
        }
    }
    for (int run = 0; run < 100; ++run) {
        EncoderLink link;
        EXPECT_THROW(link.StartEncoder(missing, script, L"-x l"), EncodeError);
        link.CloseEncoder();
    }
    EXPECT_EQ(SlotOfManyNewHandles(), slot);
}

} // namespace
