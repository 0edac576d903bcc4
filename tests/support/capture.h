// capture.h - test helpers: temporary directories, files, and a piece of
// code run in a child process with its standard output captured.
#pragma once

#include <functional>
#include <string>

namespace test {

/// A fresh directory that is removed with everything in it at the end of
/// its scope; the process works inside it while it lives.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

/// Writes `bytes` to the file `name` whole.
void WriteFileBytes(const std::string& name, const std::string& bytes);

/// The bytes of the file `name`, or "(no file)" when it cannot be read.
std::string ReadFileBytes(const std::string& name);

/// True when something of that name exists.
bool PathExists(const std::string& name);

/// What a piece of code did in a child process.
struct ChildOutcome {
  int ExitCode;        ///< exit code, or -1 when it died by a signal
  std::string Stdout;  ///< all it wrote on standard output
};

/// Runs `body` in a forked child with standard output captured; a body
/// that returns exits 0.
ChildOutcome RunInChild(const std::function<void()>& body);

}  // namespace test
