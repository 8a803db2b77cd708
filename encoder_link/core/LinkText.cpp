#include "encoder_link/core/LinkText.h"

#include "text/QuotedLine.h"

const wchar_t kPipeNotCreatedText[] = L"Unable to create a pipe.";
const wchar_t kProcessNotCreatedText[] =
    L"Unable to create the process, make sure the EXE path is correct.";
const wchar_t kPipeNotReadText[] = L"Unable to read from the pipe.";

std::wstring UnusableEncoderPathText(const std::wstring& exePath) {
    return L"The encoder's path contains characters that cannot be used to start it: " + exePath;
}

std::wstring UnsendableSourcePathText(const std::wstring& sourcePath) {
    return L"The source file's path contains characters that the encoder cannot receive: " +
           sourcePath;
}

std::wstring QuoteInSourcePathText(const std::wstring& sourcePath) {
    return L"The source file's path contains a double quote, which the encoder cannot receive: " +
           sourcePath;
}

std::wstring OverlongLineText(std::wstring_view start) {
    return L"The encoder sent a line that grew past 1 MiB without CR LF, beginning " +
           QuotedLine(start) + L".";
}
