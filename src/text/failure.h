// failure.h - the program's one failure path.
//
// A failure is told in one message, "<word> : <reason>" with the name of
// the file in parentheses where there is one, cut to kMessageCapacity
// characters, printed on standard output with no line end; the program
// then ends with exit code 1 and cleans nothing up.
#pragma once

#include <string_view>

#include "platform/files.h"
#include "text/fixed_string.h"

/// The reason text of a system error ("file not found", "disk full", ...);
/// any other error is "MSDOS error # " and its number in decimal, two
/// digits at least ("05", "116").
FixedString ReasonText(const SystemError& error);

/// "<word> : <reason>", then " (<name>)" when `name` is not empty, cut to
/// kMessageCapacity characters.
FixedString FailureMessage(std::string_view word, std::string_view reason,
                           std::string_view name);

/// Prints FailureMessage(word, reason, name) and ends the program with
/// exit code 1.
[[noreturn]] void Fail(std::string_view word, std::string_view reason,
                       std::string_view name = {});

/// Fail with the reason text of a system error.
[[noreturn]] void FailOnError(std::string_view word, const SystemError& error,
                              std::string_view name = {});

/// The message of a lack of memory for the engine run; printed as it
/// stands, then exit code 1.
[[noreturn]] void FailHeapOverflow();
