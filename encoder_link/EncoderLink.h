#pragma once
// The encoder link: starts tolvane.exe with its standard output on a pipe,
// hands out what the pipe holds without ever blocking, frames it into lines,
// asks the encoder's window to close, and closes every handle after a run.

#include "encoder_link/AnsiText.h"
#include "encoder_link/EncodeError.h"
#include "encoder_link/EncoderMessage.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct EncoderLink {
    PROCESS_INFORMATION ProcessInfo{};
    HANDLE hReadPipe = nullptr;
    HANDLE hWritePipe = nullptr; // our copy stays open until CloseEncoder
    std::wstring Pending;        // received text that no CR LF has ended yet
    std::string PendingBytes;    // a lead byte whose trail byte is still in the pipe
    LeadByteTable LeadBytes{};   // of the ANSI code page, filled by StartEncoder

    EncoderLink() = default;
    EncoderLink(const EncoderLink&) = delete;
    EncoderLink& operator=(const EncoderLink&) = delete;
    ~EncoderLink();
};

// Zeroes every field; closes nothing.
void ResetEncoderLink(EncoderLink& link);

// The text between two double quotes; quotes inside are not escaped.
std::wstring QuoteArg(const std::wstring& text);
// QuoteArg(source), " -f", then a blank and the options if there are any.
std::wstring BuildArguments(const std::wstring& sourcePath, const std::wstring& options);

// Starts the encoder without a console window; throws EncodeError (513).
// Handles made before a failure stay in the link for CloseEncoder.
void StartEncoder(EncoderLink& link, const std::wstring& exePath, const std::wstring& sourcePath,
                  const std::wstring& options);

// Whatever the pipe holds now, as wide text. True while more output may come;
// false once the encoder has exited and the pipe is empty. Throws EncodeError.
bool ReadAvailable(EncoderLink& link, std::wstring& text);

// ReadAvailable, then the complete lines that have arrived. False (with
// `lines` untouched) once the encoder has exited and nothing is left.
bool ReadLines(EncoderLink& link, std::vector<std::wstring>& lines);

bool IsEncoderRunning(const EncoderLink& link);

// Lead bytes of a code page's double-byte characters; none for a single-byte one.
LeadByteTable LeadBytesOf(UINT codePage);

// Converts `pendingBytes` followed by `bytes` from the code page to wide text.
// A double-byte character cut off at the end stays in `pendingBytes` for the
// next call, so no character is ever split between two reads.
std::wstring DecodeReceived(UINT codePage, const LeadByteTable& leadBytes,
                            std::string& pendingBytes, const char* bytes, std::size_t size);

// Asks the encoder's window to close. Does nothing for 0, for a window that is
// gone, or for a window of another process; never waits long on a hung window.
void RequestEncoderClose(const EncoderLink& link, uint32_t window);

// Closes the process, thread and both pipe handles that are set; the encoder
// process itself is never ended.
void CloseEncoder(EncoderLink& link);
