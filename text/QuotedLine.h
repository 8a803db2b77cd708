#pragma once
// A line of the encoder's output as an error description quotes it.

#include <cstddef>
#include <string>
#include <string_view>

// Long enough to recognise the line, short enough for a message box.
constexpr std::size_t kQuotedLineLimit = 200;

// The line in double quotes, cut after kQuotedLineLimit characters ("...").
// Control characters, which a message box would cut the text at (NUL) or lay
// out unseen, are shown as \xHH escapes.
std::wstring QuotedLine(std::wstring_view line);
