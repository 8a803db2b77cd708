#pragma once
// The two scans that framing and parsing make over received text: where the
// next CR LF is, and which characters of a line are blanks. Each comes twice,
// with the same answers (TextScan.cpp):
//
//   PlainScan  one character at a time: the reference, and what builds
//              without SSE2 use;
//   Sse2Scan   16 characters at a time, where text/Sse2.h finds SSE2.
//
// TextScan names the one the framer and the parser use: Sse2Scan where it
// exists. The tests build the encoder link's core a second time with
// TOLVANE_PLAIN_SCAN, so that every framing and parsing test runs over both,
// and compare the two directly.

#include "text/Sse2.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace PlainScan {
// Position of the CR of the first CR LF at or after `from` (at most the
// text's size), or npos. A lone CR ends nothing; nor does a CR last, whose LF
// may still come.
std::size_t FindCrLf(std::wstring_view text, std::size_t from);
// The blanks of the 64 characters of `line` from `from` (at most the line's
// size) on, or of those up to its end: bit i set where line[from + i] is a
// blank. Reads no character outside the line.
uint64_t BlankMask(std::wstring_view line, std::size_t from);
} // namespace PlainScan

#ifdef TOLVANE_SSE2
namespace Sse2Scan {
// As PlainScan's.
std::size_t FindCrLf(std::wstring_view text, std::size_t from);
uint64_t BlankMask(std::wstring_view line, std::size_t from);
} // namespace Sse2Scan
#endif

#ifdef TOLVANE_SSE2
namespace TextScan = Sse2Scan;
#else
namespace TextScan = PlainScan;
#endif
