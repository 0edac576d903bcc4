// fuzz_match.cc - Match against a table-driven reference of its rules.
//
// The input's first byte splits the rest into a pattern and a source, each
// at most one FixedString long (no caller passes more). The reference
// decides the match by dynamic programming over both texts, a way of its
// own: letters a to z compared upper-cased, "*" any run, "?" any one
// character, whole texts, and an empty pattern matching everything. Any
// disagreement is a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "text/fixed_string.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool ReferenceMatch(std::string_view source, std::string_view pattern) {
  if (pattern.empty()) return true;
  const std::size_t n = source.size(), m = pattern.size();
  // rest[i][j]: source from i matches pattern from j.
  std::vector<std::vector<bool>> rest(n + 1, std::vector<bool>(m + 1, false));
  rest[n][m] = true;
  for (std::size_t j = m; j-- > 0;) {
    rest[n][j] = pattern[j] == '*' && rest[n][j + 1];
  }
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      const char p = pattern[j];
      if (p == '*') {
        rest[i][j] = rest[i][j + 1] || rest[i + 1][j];
      } else if (p == '?' || Upper(p) == Upper(source[i])) {
        rest[i][j] = rest[i + 1][j + 1];
      }
    }
  }
  return rest[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  const std::size_t split = data[0] % (text.size() + 1);
  std::string_view pattern = text.substr(0, split);
  std::string_view source = text.substr(split);
  if (pattern.size() > std::size_t(kFixedCapacity)) {
    pattern = pattern.substr(0, kFixedCapacity);
  }
  if (source.size() > std::size_t(kFixedCapacity)) {
    source = source.substr(0, kFixedCapacity);
  }

  const bool got = Match(source, pattern);
  if (got != ReferenceMatch(source, pattern)) {
    fuzz::Broken(got ? "Match says yes, the rules say no"
                     : "Match says no, the rules say yes",
                 std::string(pattern) + " | " + std::string(source));
  }
  // Every text matches itself, and itself upper-cased, as a pattern. A
  // FixedString ends at a NUL, so only texts without one are upper-cased.
  if (!Match(source, source)) fuzz::Broken("a text does not match itself");
  if (source.find('\0') != std::string_view::npos) return 0;
  FixedString upper = MakeFixed(source);
  Caps(upper);
  if (!Match(View(upper), source) || !Match(source, View(upper))) {
    fuzz::Broken("letter case changes a match", std::string(source));
  }
  return 0;
}
