#pragma once
// The number arguments of the encoder's messages, read with the user's decimal
// separator, which the caller passes in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Decimal number texts: an optional sign, digits, and for the real numbers an
// optional fraction after the separator and an exponent. Anything else, and a
// value outside the type's range, gives no value. Whole numbers, and real
// numbers of at most 15 digits without an exponent, are read where they lie,
// without copying the text.
enum class NumberFault { None, NotANumber, Overflow };
NumberFault ParseInt32(std::wstring_view text, int32_t& value);
// A window handle, which is 32 bits wide: written signed or unsigned, from
// -2147483648 to 4294967295; a negative one is its two's complement.
NumberFault ParseWindowHandle(std::wstring_view text, uint32_t& value);
NumberFault ParseDouble(std::wstring_view text, const std::wstring& decimalSeparator,
                        double& value);
NumberFault ParseSingle(std::wstring_view text, const std::wstring& decimalSeparator, float& value);
