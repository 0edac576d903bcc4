// fuzz_text_to_unsigned.cc - TextToUnsigned and UnsignedToText, both ways.
//
// The first byte is the base (clamped to 2..16 by the code), the rest the
// text. The reference sums each digit times its power of the base from the
// right, modulo 2^32: the same value as the code's left-to-right
// accumulation, reached another way. The digits of any value read back as
// that value, in every base, with no leading zero.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/fixed_string.h"

namespace {

unsigned Clamp(unsigned base) { return base < 2 ? 2 : base > 16 ? 16 : base; }

int DigitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t ReferenceValue(std::string_view text, unsigned base) {
  base = Clamp(base);
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    text.remove_prefix(1);
  }
  std::uint32_t value = 0, power = 1;
  for (std::size_t i = text.size(); i-- > 0;) {
    const int digit = DigitOf(text[i]);
    if (digit < 0 || unsigned(digit) >= base) continue;
    value += std::uint32_t(digit) * power;
    power *= base;
  }
  return value;
}

void CheckDigits(std::uint32_t value, unsigned base) {
  const FixedString digits = UnsignedToText(value, base);
  const std::string_view text = View(digits);
  if (text.empty() || (text.size() > 1 && text[0] == '0')) {
    fuzz::Broken("digits empty or with a leading zero", std::string(text));
  }
  for (const char c : text) {
    const int digit = DigitOf(c);
    if (digit < 0 || unsigned(digit) >= Clamp(base)) {
      fuzz::Broken("a digit outside the base", std::string(text));
    }
  }
  if (TextToUnsigned(text, base) != value) {
    fuzz::Broken("digits do not read back as their value", std::string(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const unsigned base = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  if (TextToUnsigned(text, base) != ReferenceValue(text, base)) {
    fuzz::Broken("TextToUnsigned differs from the digit sum",
                 std::to_string(base) + " " + std::string(text));
  }
  // A sign, one at most, never changes the value.
  const std::string signedText = "-" + std::string(text);
  if (TextToUnsigned(signedText, base) !=
          TextToUnsigned("+" + std::string(text), base) ||
      (!text.empty() && text[0] != '+' && text[0] != '-' &&
       TextToUnsigned(signedText, base) != TextToUnsigned(text, base))) {
    fuzz::Broken("a sign changes the value", std::string(text));
  }

  std::uint32_t value = 0;
  std::memcpy(&value, data + 1,
              size - 1 < sizeof value ? size - 1 : sizeof value);
  CheckDigits(value, base);
  if (View(DecimalText(value)) != View(UnsignedToText(value, 10))) {
    fuzz::Broken("DecimalText differs from base 10");
  }
  return 0;
}
