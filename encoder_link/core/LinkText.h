#pragma once
// The texts of the encoder link that people read: the descriptions of its
// failures, which the run shows in its Error box. All of them in one place.

#include <string>
#include <string_view>

extern const wchar_t kPipeNotCreatedText[];    // "Unable to create a pipe."
extern const wchar_t kProcessNotCreatedText[]; // "Unable to create the process, ..."
extern const wchar_t kPipeNotReadText[];       // "Unable to read from the pipe."

// The encoder's path holds a character that the ANSI code page cannot.
std::wstring UnusableEncoderPathText(const std::wstring& exePath);
// The source file's path holds a character that the ANSI code page cannot.
std::wstring UnsendableSourcePathText(const std::wstring& sourcePath);
// The source file's path holds a double quote.
std::wstring QuoteInSourcePathText(const std::wstring& sourcePath);
// The encoder wrote a line longer than the framer takes; `start` is its beginning.
std::wstring OverlongLineText(std::wstring_view start);
