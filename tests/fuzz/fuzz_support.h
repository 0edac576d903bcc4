// fuzz_support.h - what every fuzz target shares.
//
// A target writes its input to real files in one work directory, runs the
// program's code through RunGuarded (the failure path then comes back to
// the target instead of ending the process, with its message and exit code
// captured), and checks what is left with the helpers here. A promise the
// code breaks is reported with Broken, which aborts: libFuzzer keeps the
// input as a crash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// How a guarded run of the program's code ended.
struct Outcome {
  bool Failed = false;  ///< the failure path was taken
  int ExitCode = 0;     ///< the code the process would have ended with
  std::string Stdout;   ///< what the code wrote on standard output
};

/// The target's work directory: made at the first call, removed at exit.
const std::string& WorkDirectory();

/// WorkDirectory() + "/" + name.
std::string WorkPath(std::string_view name);

/// Writes `size` bytes to `path`, replacing the file.
void WriteBytes(const std::string& path, const std::uint8_t* data,
                std::size_t size);

/// The bytes of `path`; empty when there is no such file.
std::string ReadBytes(const std::string& path);

/// True when `path` exists.
bool FileExists(const std::string& path);

/// Removes `path` when it exists.
void RemoveIfPresent(const std::string& path);

/// The names in the work directory, sorted, joined by "/".
std::string ListWorkDirectory();

/// Runs `body(context)` with standard output captured and the failure path
/// jumping back here. Files the body opened and left open are closed; a
/// body that returned normally and left one open is Broken.
Outcome RunGuarded(void (*body)(void*), void* context);

/// RunGuarded for a callable.
template <typename Body>
Outcome RunGuarded(Body& body) {
  return RunGuarded([](void* context) { (*static_cast<Body*>(context))(); },
                    &body);
}

/// Checks that a failure message has the program's one form: "<word> : "
/// and a reason, at most 101 characters, no line end; Broken otherwise.
void CheckFailureMessage(const Outcome& outcome);

/// Reports a broken promise on standard error and aborts.
[[noreturn]] void Broken(std::string_view what, std::string_view detail = {});

/// Checks that `text` is made of whole CR LF lines; Broken otherwise.
void CheckWholeLines(std::string_view what, std::string_view text);

/// The next sizeof(T) bytes of `input` as a T, taken off its front; what
/// the input lacks is zero.
template <typename T>
T Take(std::string_view& input) {
  T value{};
  const std::size_t n = std::min(sizeof value, input.size());
  std::memcpy(&value, input.data(), n);
  input.remove_prefix(n);
  return value;
}

/// The CR LF lines of `text`, without their line ends; a last piece with
/// no line end is not a line and is left out.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace fuzz
