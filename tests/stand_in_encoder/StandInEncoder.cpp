// A stand-in for the encoder, tolvane.exe: it takes the encoder's command line
// (x "<source>" -f <options>), writes the encoder's messages to its standard
// output and closes on WM_CLOSE to the window it announces with INIT.
//
// A source file whose first line is "#!stand-in" is a script, one command a line:
//   write TEXT          TEXT, then CR LF, in one write
//   raw TEXT            TEXT alone (both take \r \n \t \\ and \xHH escapes)
//   burst COUNT TEXT    COUNT lines of TEXT, {i} replaced by 1..COUNT, in one write
//   repeat COUNT TEXT   TEXT (escapes as for raw) COUNT times, no CR LF, in one write
//   tick COUNT MS TEXT  COUNT lines of TEXT ({i} replaced by 1..COUNT), one every MS,
//                       still answering the window's messages; after each, the
//                       file tick.txt beside the source file holds i
//   flood COUNT TEXT    COUNT lines as for burst, as fast as the pipe takes them, in
//                       writes of 4 KiB as a C runtime's buffered output makes
//   flood-writes BYTES  the floods after it write BYTES at a time instead of 4 KiB
//   report NAME         write the bytes and the seconds of the floods so far, as
//                       "flood_bytes B" and "flood_s S" lines, into the file NAME in
//                       the source file's folder
//   sleep MS            wait, still answering the window's messages
//   wait-file NAME      wait, still answering the window's messages, until a file
//                       NAME exists in the source file's folder (a test makes it)
//   hang MS             wait without looking at the window's messages, as an encoder
//                       busy encoding on its window's thread does, or a hung one
//   window              open a hidden top-level window and write INIT <handle>
//   stall-close MS      from now on, WM_CLOSE first hangs the window for MS
//   record-close NAME   from now on, each WM_CLOSE adds "WM_CLOSE <wParam> <lParam>"
//                       as a line to the file NAME in the source file's folder
//   report-std NAME     write what the three standard handles are ("input", "output",
//                       "error": none, console, char, pipe, disk or unknown) and what a
//                       read of the input gave ("read N" bytes, "read-error CODE", or
//                       "read-blocked" if it had not returned after 5 s) into NAME
//   wait-close          wait for WM_CLOSE
//   exit CODE           exit at once
//   # ...               a comment; empty lines are skipped too
// The script's end exits with code 0; WM_CLOSE exits with code 0 at any time.
// Any other source file gets a simulated encode of about 13 seconds.
//
// If STAND_IN_RECORD names a file, the exact command line is written there first;
// if STAND_IN_ARGUMENTS names one, the arguments as the C runtime reads them, but
// for the program's name, one a line.

#include "win32/ScopedWin32.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kWindowClass[] = L"TolvaneStandInEncoder";
constexpr char kScriptMark[] = "#!stand-in";

struct Session {
    HANDLE Output = nullptr;
    std::wstring SourceFolder; // with a trailing backslash, or empty
    HWND Window = nullptr;
    DWORD StallCloseMs = 0;
    std::wstring CloseRecord; // record-close's file, or empty
    bool CloseRequested = false;
    unsigned long long FloodBytes = 0;
    double FloodSeconds = 0;
    std::size_t FloodWriteSize = 4096;
};

[[noreturn]] void Finish(Session& session, UINT code) {
    if (session.Window != nullptr) {
        ::DestroyWindow(session.Window);
    }
    ::ExitProcess(code);
}

// Straight to the handle, no buffering: every write reaches the pipe as
// scripted, partial lines included. A large write returns once the reader
// has made room for all of it.
void Write(Session& session, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!::WriteFile(session.Output, bytes.data() + done,
                         static_cast<DWORD>(bytes.size() - done), &written, nullptr)) {
            Finish(session, 1); // nobody reads any more
        }
        done += written;
    }
}

void WriteLine(Session& session, const std::string& line) {
    Write(session, line + "\r\n");
}

// Adds `text` at the end of the file, made if it is not there.
void AppendToFile(const std::wstring& path, const std::string& text) {
    const AutoCloseHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) {
        ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        auto* session = reinterpret_cast<Session*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (session != nullptr) {
            if (!session->CloseRecord.empty()) {
                AppendToFile(session->CloseRecord,
                             "WM_CLOSE " + std::to_string(static_cast<uintptr_t>(wParam)) + " " +
                                 std::to_string(static_cast<intptr_t>(lParam)) + "\r\n");
            }
            if (session->StallCloseMs > 0) {
                ::Sleep(session->StallCloseMs); // a hung encoder window
            }
            session->CloseRequested = true;
        }
        // The exit follows in the message loop, after the sender got its answer.
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void PumpMessages(Session& session) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    if (session.CloseRequested) {
        Finish(session, 0);
    }
}

// Waits, answering the window's messages all the while so that a close
// request is honoured at any time.
void Pause(Session& session, DWORD ms) {
    const ULONGLONG end = ::GetTickCount64() + ms;
    for (;;) {
        PumpMessages(session);
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end) {
            return;
        }
        const DWORD remaining = static_cast<DWORD>(end - now);
        if (session.Window != nullptr) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, remaining, QS_ALLINPUT);
        } else {
            ::Sleep(remaining);
        }
    }
}

// How often wait-file looks for its file.
constexpr DWORD kFilePollMs = 10;

// Script text is in the ANSI code page, as the encoder's command line is.
std::wstring FromAnsi(const std::string& text) {
    const int length =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                              length);
    }
    return wide;
}

void WaitForFile(Session& session, const std::string& name) {
    const std::wstring path = session.SourceFolder + FromAnsi(name);
    while (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Pause(session, kFilePollMs);
    }
}

// What a test reads to see how far the stand-in has come, also while the
// tool reads nothing.
void RecordTick(Session& session, DWORD tick) {
    const std::wstring path = session.SourceFolder + L"tick.txt";
    const AutoCloseHandle file(::CreateFileW(
        path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string text = std::to_string(tick);
    DWORD written = 0;
    ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void WaitForClose(Session& session) {
    for (;;) {
        PumpMessages(session);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
}

void OpenWindow(Session& session) {
    if (session.Window != nullptr) {
        return;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassW(&windowClass);
    session.Window = ::CreateWindowExW(0, kWindowClass, L"Stand-in encoder", WS_OVERLAPPEDWINDOW,
                                       CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr, nullptr,
                                       windowClass.hInstance, nullptr);
    if (session.Window == nullptr) {
        WriteLine(session, "ERROR :The stand-in could not open its window");
        Finish(session, 2);
    }
    ::SetWindowLongPtrW(session.Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&session));
    // The protocol carries window handles as 32-bit decimal numbers.
    const auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(session.Window));
    WriteLine(session, "INIT " + std::to_string(handle));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'r') {
            bytes += '\r';
        } else if (kind == 'n') {
            bytes += '\n';
        } else if (kind == 't') {
            bytes += '\t';
        } else if (kind == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            bytes += kind; // "\\" and any other escaped character stand for themselves
        }
    }
    return bytes;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

double Seconds() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER now{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// COUNT lines of TEXT, {i} replaced by 1..COUNT, each ended by CR LF.
std::string NumberedLines(DWORD count, const std::string& text) {
    std::string bytes;
    for (DWORD i = 1; i <= count; ++i) {
        bytes += ReplaceAll(text, "{i}", std::to_string(i)) + "\r\n";
    }
    return bytes;
}

// Only the writes are timed: the lines are made first.
void Flood(Session& session, const std::string& bytes) {
    const std::size_t chunk = session.FloodWriteSize;
    const double start = Seconds();
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        Write(session, bytes.substr(at, chunk));
    }
    session.FloodSeconds += Seconds() - start;
    session.FloodBytes += bytes.size();
}

void Report(const Session& session, const std::string& name) {
    const std::wstring path = session.SourceFolder + FromAnsi(name);
    const AutoCloseHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    char text[96];
    const int length = std::snprintf(text, sizeof text, "flood_bytes %llu\nflood_s %.6f\n",
                                     session.FloodBytes, session.FloodSeconds);
    DWORD written = 0;
    if (file && length > 0) {
        ::WriteFile(file.get(), text, static_cast<DWORD>(length), &written, nullptr);
    }
}

// What a standard handle is, as report-std names it.
std::string KindOf(HANDLE handle) {
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return "none";
    }
    if (::GetConsoleMode(handle, &mode)) {
        return "console";
    }
    switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        return "char";
    case FILE_TYPE_PIPE:
        return "pipe";
    case FILE_TYPE_DISK:
        return "disk";
    default:
        return "unknown";
    }
}

struct InputRead {
    HANDLE Input;
    BOOL Succeeded;
    DWORD Got;
    DWORD Error;
};

DWORD WINAPI ReadInput(void* parameter) {
    auto* read = static_cast<InputRead*>(parameter);
    char buffer[64];
    read->Succeeded = ::ReadFile(read->Input, buffer, sizeof buffer, &read->Got, nullptr);
    read->Error = read->Succeeded ? 0 : ::GetLastError();
    return 0;
}

// The read runs on a thread of its own, so that an input that never ends
// cannot hold up the script; ExitProcess ends that thread too.
void ReportStandardHandles(const Session& session, const std::string& name) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    std::string text = "input " + KindOf(input) + "\r\n";
    text += "output " + KindOf(::GetStdHandle(STD_OUTPUT_HANDLE)) + "\r\n";
    text += "error " + KindOf(::GetStdHandle(STD_ERROR_HANDLE)) + "\r\n";
    static InputRead read{}; // the thread may outlive this call
    read = InputRead{input, FALSE, 0, 0};
    const AutoCloseHandle reader(::CreateThread(nullptr, 0, ReadInput, &read, 0, nullptr));
    if (!reader || ::WaitForSingleObject(reader.get(), 5000) != WAIT_OBJECT_0) {
        text += "read-blocked\r\n";
    } else if (read.Succeeded) {
        text += "read " + std::to_string(read.Got) + "\r\n";
    } else {
        text += "read-error " + std::to_string(read.Error) + "\r\n";
    }
    const std::wstring path = session.SourceFolder + FromAnsi(name);
    ::DeleteFileW(path.c_str());
    AppendToFile(path, text);
}

DWORD ToNumber(const std::string& text) {
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

void RunScript(Session& session, const std::string& script) {
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos) {
            end = script.size();
        }
        std::string line = script.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::string rest =
            blank == std::string::npos ? std::string() : line.substr(blank + 1);

        if (command == "write") {
            Write(session, Unescape(rest) + "\r\n");
        } else if (command == "raw") {
            Write(session, Unescape(rest));
        } else if (command == "burst") {
            const std::size_t textStart = rest.find(' ');
            const DWORD count = ToNumber(rest.substr(0, textStart));
            const std::string text = Unescape(
                textStart == std::string::npos ? std::string() : rest.substr(textStart + 1));
            Write(session, NumberedLines(count, text));
        } else if (command == "flood") {
            const std::size_t textStart = rest.find(' ');
            const DWORD count = ToNumber(rest.substr(0, textStart));
            const std::string text = Unescape(
                textStart == std::string::npos ? std::string() : rest.substr(textStart + 1));
            Flood(session, NumberedLines(count, text));
        } else if (command == "flood-writes") {
            session.FloodWriteSize = std::max<std::size_t>(1, ToNumber(rest));
        } else if (command == "report") {
            Report(session, rest);
        } else if (command == "repeat") {
            const std::size_t textStart = rest.find(' ');
            const DWORD count = ToNumber(rest.substr(0, textStart));
            const std::string text = Unescape(
                textStart == std::string::npos ? std::string() : rest.substr(textStart + 1));
            std::string bytes;
            bytes.reserve(text.size() * count);
            for (DWORD i = 0; i < count; ++i) {
                bytes += text;
            }
            Write(session, bytes);
        } else if (command == "tick") {
            const std::size_t msStart = rest.find(' ');
            const std::size_t textStart =
                msStart == std::string::npos ? std::string::npos : rest.find(' ', msStart + 1);
            const DWORD count = ToNumber(rest.substr(0, msStart));
            const DWORD ms = msStart == std::string::npos ? 0 : ToNumber(rest.substr(msStart + 1));
            const std::string text = Unescape(
                textStart == std::string::npos ? std::string() : rest.substr(textStart + 1));
            for (DWORD i = 1; i <= count; ++i) {
                WriteLine(session, ReplaceAll(text, "{i}", std::to_string(i)));
                RecordTick(session, i);
                Pause(session, ms);
            }
        } else if (command == "wait-file") {
            WaitForFile(session, rest);
        } else if (command == "sleep") {
            Pause(session, ToNumber(rest));
        } else if (command == "hang") {
            ::Sleep(ToNumber(rest));
        } else if (command == "window") {
            OpenWindow(session);
        } else if (command == "stall-close") {
            session.StallCloseMs = ToNumber(rest);
        } else if (command == "record-close") {
            session.CloseRecord = session.SourceFolder + FromAnsi(rest);
        } else if (command == "report-std") {
            ReportStandardHandles(session, rest);
        } else if (command == "wait-close") {
            if (session.Window == nullptr) {
                WriteLine(session, "ERROR :wait-close needs a window first");
                Finish(session, 2);
            }
            WaitForClose(session);
        } else if (command == "exit") {
            Finish(session, ToNumber(rest));
        } else {
            WriteLine(session, "ERROR :Unknown stand-in command: " + command);
            Finish(session, 2);
        }
        PumpMessages(session);
    }
    Finish(session, 0);
}

// The user's decimal separator in the ANSI code page, as the encoder writes it.
std::string DecimalSeparator() {
    wchar_t wide[8] = {};
    char ansi[16] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, wide, 8) <= 1 ||
        ::WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof(ansi), nullptr, nullptr) <= 1) {
        return ".";
    }
    return ansi;
}

std::string TwoDecimals(double value, const std::string& separator) {
    const long long hundredths = std::llround(value * 100.0);
    const long long fraction = hundredths % 100;
    return std::to_string(hundredths / 100) + separator + (fraction < 10 ? "0" : "") +
           std::to_string(fraction);
}

// A plausible encode: the version, the window, a pause while the user picks a
// compressor, then each pass with ten progress reports a second.
void RunDemo(Session& session, bool twoPasses) {
    constexpr int kFramesPerPass = 1500;
    constexpr int kStepsInAll = 110;
    constexpr DWORD kStepMs = 100;
    const int passes = twoPasses ? 2 : 1;
    const int stepsPerPass = kStepsInAll / passes;
    const std::string separator = DecimalSeparator();

    WriteLine(session, "VERSION 1 0 :1.0 (stand-in, simulated)");
    OpenWindow(session);
    Pause(session, 1500); // choosing the compressor
    WriteLine(session,
              "ENC_START " + std::to_string(passes) + " " + std::to_string(kFramesPerPass));
    for (int pass = 1; pass <= passes; ++pass) {
        WriteLine(session, "PASS_START");
        for (int step = 1; step <= stepsPerPass; ++step) {
            Pause(session, kStepMs);
            const int frame = kFramesPerPass * step / stepsPerPass;
            // Speed and size wander a little, as a real encode's do.
            const double fps = (kFramesPerPass * 1000.0 / (stepsPerPass * kStepMs)) *
                               (1.0 + 0.06 * std::sin(step * 0.37 + pass));
            const long long size = static_cast<long long>(frame) * 5400 +
                                   static_cast<long long>(900.0 * std::sin(step * 1.3));
            const int framesLeft = (kFramesPerPass - frame) + (passes - pass) * kFramesPerPass;
            const long long msLeft = std::llround(framesLeft * 1000.0 / fps);
            WriteLine(session, "PROGRESS " + std::to_string(frame) + " " +
                                   std::to_string(size > 0 ? size : 0) + " " +
                                   TwoDecimals(fps, separator) + " " + std::to_string(msLeft));
        }
        WriteLine(session, "PASS_END");
    }
    WriteLine(session, "ENC_END");
    Finish(session, 0);
}

void RecordCommandLine() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"STAND_IN_RECORD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    const AutoCloseHandle file(::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    const char* commandLine = ::GetCommandLineA();
    DWORD written = 0;
    ::WriteFile(file.get(), commandLine, static_cast<DWORD>(std::string(commandLine).size()),
                &written, nullptr);
}

void RecordArguments(int argc, char* argv[]) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"STAND_IN_ARGUMENTS", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    std::string text;
    for (int i = 1; i < argc; ++i) {
        text += std::string(argv[i]) + "\n";
    }
    ::DeleteFileW(path);
    AppendToFile(path, text);
}

struct Arguments {
    std::wstring SourcePath;
    std::vector<std::wstring> Options;
};

// x "<source>" -f <options>: the path is the first quoted text, the options
// are the words after -f.
Arguments ParseCommandLine(const std::wstring& commandLine) {
    Arguments arguments;
    const std::size_t open = commandLine.find(L'"');
    const std::size_t close =
        open == std::wstring::npos ? std::wstring::npos : commandLine.find(L'"', open + 1);
    if (close == std::wstring::npos) {
        return arguments;
    }
    arguments.SourcePath = commandLine.substr(open + 1, close - open - 1);
    bool afterF = false;
    std::size_t start = close + 1;
    while (start < commandLine.size()) {
        std::size_t end = commandLine.find(L' ', start);
        if (end == std::wstring::npos) {
            end = commandLine.size();
        }
        const std::wstring word = commandLine.substr(start, end - start);
        if (afterF && !word.empty()) {
            arguments.Options.push_back(word);
        }
        afterF = afterF || word == L"-f";
        start = end + 1;
    }
    return arguments;
}

bool ReadSource(const std::wstring& path, std::string& content) {
    if (path.empty()) {
        return false;
    }
    const AutoCloseHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        content.append(buffer, got);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    RecordCommandLine();
    RecordArguments(argc, argv);

    Session session;
    session.Output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const Arguments arguments = ParseCommandLine(::GetCommandLineW());
    const std::size_t folderEnd = arguments.SourcePath.find_last_of(L"\\/");
    if (folderEnd != std::wstring::npos) {
        session.SourceFolder = arguments.SourcePath.substr(0, folderEnd + 1);
    }

    std::string source;
    if (!ReadSource(arguments.SourcePath, source)) {
        WriteLine(session, "VERSION 1 0 :1.0 (stand-in, simulated)");
        WriteLine(session, "ERROR :Cannot open source file");
        Finish(session, 1);
    }
    if (source.compare(0, sizeof(kScriptMark) - 1, kScriptMark) == 0) {
        RunScript(session,
                  source.substr(source.find('\n') == std::string::npos ? source.size()
                                                                       : source.find('\n') + 1));
    }
    bool twoPasses = false;
    for (const std::wstring& option : arguments.Options) {
        twoPasses = twoPasses || option == L"-2";
    }
    RunDemo(session, twoPasses);
}
