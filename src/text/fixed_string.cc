// fixed_string.cc - the FixedString operations.
//
// All of them work in place on the 180-byte array and cut silently at its
// end; the one place a cut matters to a caller, IsFull, lets it notice.
#include "text/fixed_string.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned ClampBase(unsigned base) { return std::clamp(base, 2u, 16u); }

// Writes `text` into `s` and ends it with a NUL when there is room. An
// empty view may have no data at all, so nothing is copied from it.
void SetView(FixedString& s, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), kFixedCapacity);
  if (n > 0) std::memmove(s.Chars, text.data(), n);
  if (n < kFixedCapacity) s.Chars[n] = '\0';
}

}  // namespace

std::string_view Head(std::string_view text, std::size_t count) {
  return std::string_view(text.data(),
                          count < text.size() ? count : text.size());
}

std::string_view Tail(std::string_view text, std::size_t from) {
  return from < text.size()
             ? std::string_view(text.data() + from, text.size() - from)
             : std::string_view();
}

char UpperCase(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

FixedString MakeFixed(std::string_view text) {
  FixedString s{};
  SetView(s, text);
  return s;
}

std::string_view View(const FixedString& s) {
  return std::string_view(s.Chars, static_cast<std::size_t>(Length(s)));
}

int Length(const FixedString& s) {
  const void* nul = std::memchr(s.Chars, '\0', kFixedCapacity);
  return nul ? int(static_cast<const char*>(nul) - s.Chars) : kFixedCapacity;
}

bool IsFull(const FixedString& s) { return Length(s) == kFixedCapacity; }

void Copy(FixedString& destination, std::string_view source) {
  SetView(destination, source);
}

void Append(FixedString& destination, std::string_view source) {
  Insert(destination, source, kFixedCapacity);
}

void Insert(FixedString& destination, std::string_view text, int position) {
  const int length = Length(destination);
  const int at = std::clamp(position, 0, length);
  char joined[kFixedCapacity];
  std::size_t n = 0;
  auto put = [&](std::string_view piece) {
    const std::size_t room = kFixedCapacity - n;
    const std::size_t take = std::min(room, piece.size());
    if (take > 0) std::memcpy(joined + n, piece.data(), take);
    n += take;
  };
  put(std::string_view(destination.Chars, std::size_t(at)));
  put(text);
  put(std::string_view(destination.Chars + at, std::size_t(length - at)));
  SetView(destination, std::string_view(joined, n));
}

void Caps(FixedString& s) {
  for (char& c : s.Chars) {
    if (c == '\0') break;
    c = UpperCase(c);
  }
}

// Two cursors with one saved position for the last "*": when a character
// fails to match, the last star swallows one more source character and the
// rest of the pattern is tried again. Same answer as trying every run
// length, in time linear in the pattern times the source.
bool Match(std::string_view source, std::string_view pattern) {
  if (pattern.empty()) return true;
  std::size_t s = 0, p = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (s < source.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = s;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                UpperCase(pattern[p]) == UpperCase(source[s]))) {
      ++p;
      ++s;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// The value of the digits of `text` modulo 2^32; `over` is set when the
// whole value does not fit 32 bits.
std::uint32_t DigitsValue(std::string_view text, unsigned base, bool& over) {
  base = ClampBase(base);
  std::size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  std::uint32_t value = 0;
  over = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = unsigned(c - 'A' + 10);
    } else {
      continue;
    }
    if (digit >= base) continue;
    const std::uint64_t next = std::uint64_t(value) * base + digit;
    if (next > UINT32_MAX) over = true;
    value = std::uint32_t(next);
  }
  return value;
}

}  // namespace

std::uint32_t TextToUnsigned(std::string_view text, unsigned base) {
  bool over;
  return DigitsValue(text, base, over);
}

std::uint32_t TextToUnsignedOrLargest(std::string_view text, unsigned base) {
  bool over;
  const std::uint32_t value = DigitsValue(text, base, over);
  return over ? UINT32_MAX : value;
}

FixedString UnsignedToText(std::uint32_t value, unsigned base) {
  base = ClampBase(base);
  char digits[32];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  std::reverse(digits, digits + n);
  return MakeFixed(std::string_view(digits, std::size_t(n)));
}

FixedString DecimalText(std::uint32_t value) {
  return UnsignedToText(value, 10);
}
