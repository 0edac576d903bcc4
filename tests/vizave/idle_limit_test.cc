// idle_limit_test.cc - reading the idle limit from the environment.
#include <gtest/gtest.h>

#include "engine_limits.h"
#include "session.h"

namespace vizave {
namespace {

// The whole value must be a plain number from 1 to 3600. Anything else, be it unset, empty,
// signed, padded with a space, followed by a unit or too large for an integer, gives the default,
// not the nearest bound.
TEST(IdleLimitTest, FromTheEnvironment) {
  const struct {
    const char* Value;
    int Expected;
  } rows[] = {
      {nullptr, kIdleLimitSeconds},
      {"", kIdleLimitSeconds},
      {"25", 25},
      {"1", 1},
      {"3600", 3600},
      {"3601", kIdleLimitSeconds},
      {"0", kIdleLimitSeconds},
      {"-5", kIdleLimitSeconds},
      {"5s", kIdleLimitSeconds},
      {" 5", kIdleLimitSeconds},
      {"99999999999999999999", kIdleLimitSeconds},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.Expected, IdleLimitSeconds(row.Value))
        << (row.Value ? row.Value : "(unset)");
}

}  // namespace
}  // namespace vizave
