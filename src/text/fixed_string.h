// fixed_string.h - the one string type and its operations.
//
// A FixedString holds at most kFixedCapacity bytes: a shorter value ends at
// its first NUL, a full one has none. Every operation cuts silently at the
// capacity; none allocates. Bytes are never converted: upper-casing knows
// only the ASCII letters a to z.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/lifetime.h"
#include "text/limits.h"

/// A bounded text of up to kFixedCapacity bytes.
struct FixedString {
  char Chars[kFixedCapacity];
};

/// A FixedString holding `text`, cut to the capacity.
FixedString MakeFixed(std::string_view text);

/// The characters of `s`, up to its first NUL or its capacity.
std::string_view View(const FixedString& s ZAPTA_LIFETIMEBOUND);

/// Number of characters before the first NUL, or kFixedCapacity.
int Length(const FixedString& s);

/// True when `s` holds kFixedCapacity characters, so a longer value may
/// have been cut to fit it.
bool IsFull(const FixedString& s);

/// destination := source, cut to the capacity.
void Copy(FixedString& destination, std::string_view source);

/// destination := destination followed by source, cut to the capacity; a
/// full destination does not change.
void Append(FixedString& destination, std::string_view source);

/// Inserts `text` before `position` (0-based; beyond the end means at the
/// end), cutting the result to the capacity.
void Insert(FixedString& destination, std::string_view text, int position);

/// The first `count` characters of `text` (all of it when shorter), and
/// `text` from `from` on (empty when beyond the end). They never throw:
/// std::string_view::substr would bring the C++ run-time library, for its
/// exception, into a driver that needs only the C library.
std::string_view Head(std::string_view text ZAPTA_LIFETIMEBOUND,
                      std::size_t count);
std::string_view Tail(std::string_view text ZAPTA_LIFETIMEBOUND,
                      std::size_t from);

/// `c` upper-cased: a to z become A to Z, every other byte stays.
char UpperCase(char c);

/// Turns a to z into A to Z in place.
void Caps(FixedString& s);

/// Whole-text comparison of `source` against `pattern`, letters compared
/// upper-cased; "*" stands for any run of characters, "?" for any one. An
/// empty pattern matches everything.
bool Match(std::string_view source, std::string_view pattern);

/// The value of the digits in `text` in `base` (clamped to 2..16), modulo
/// 2^32. One leading "+" or "-" is skipped and does not change the value;
/// "0"-"9" and "A"-"F" are digits; a character that is not a digit of the
/// base is passed over. Never fails: an empty text gives 0.
std::uint32_t TextToUnsigned(std::string_view text, unsigned base);

/// TextToUnsigned, but a value that does not fit 32 bits gives the largest
/// one, 4294967295, instead of wrapping round to a smaller number.
std::uint32_t TextToUnsignedOrLargest(std::string_view text, unsigned base);

/// The digits of `value` in `base` (clamped to 2..16): most significant
/// first, upper-case, no sign, no leading zeros, "0" for zero.
FixedString UnsignedToText(std::uint32_t value, unsigned base);

/// UnsignedToText in base 10.
FixedString DecimalText(std::uint32_t value);
