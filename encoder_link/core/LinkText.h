#pragma once
// The texts of the encoder link that people read: the descriptions of its
// failures, which the run shows in its Error box. All of them in one place.

#include <string>
#include <string_view>

// The pipe could not be made.
extern const wchar_t kPipeNotCreatedText[];
// The encoder could not be started (also when its path names no program).
extern const wchar_t kProcessNotCreatedText[];
// A read of the pipe failed.
extern const wchar_t kPipeNotReadText[];

// The encoder's path holds a character that the ANSI code page cannot.
std::wstring UnusableEncoderPathText(const std::wstring& exePath);
// The source file's path holds a character that the ANSI code page cannot.
std::wstring UnsendableSourcePathText(const std::wstring& sourcePath);
// The source file's path holds a double quote.
std::wstring QuoteInSourcePathText(const std::wstring& sourcePath);
// The encoder wrote a line longer than the framer takes; `start` is its beginning.
std::wstring OverlongLineText(std::wstring_view start);
