#pragma once
// Where ANSI text may be cut: a double-byte code page must never have a
// character split between two conversions.

#include <array>
#include <cstddef>

// True for the lead bytes of the code page's double-byte characters.
using LeadByteTable = std::array<bool, 256>;

// Length of the longest prefix of `bytes` that ends on a character boundary.
// At most the last byte (a lead byte whose trail has not arrived) is left out.
std::size_t CompleteCharactersLength(const char* bytes, std::size_t size,
                                     const LeadByteTable& leadBytes);
