// capture.cc - the test helpers.
#include "capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test {

// Gives tests a scratch directory, whole-file reads and writes, and a forked run whose output
// comes back as a string. The working directory is process-wide, so nested scopes must end in
// reverse order. Relative names given to the file helpers resolve inside the current scope.
ScopedTempDir::ScopedTempDir() {
  char pattern[] = "/tmp/zapta-unit.XXXXXX";
  path_ = mkdtemp(pattern);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  // Stepping out comes first, so the process is not left in a deleted directory.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFileBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "(no file)";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool PathExists(const std::string& name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0;
}

ChildOutcome RunInChild(const std::function<void()>& body) {
  char pattern[] = "/tmp/zapta-child.XXXXXX";
  // A file, unlike a pipe, needs no reader while the parent waits.
  const int out = mkstemp(pattern);
  // What the test program holds unwritten would be written by the child
  // too, into the captured output.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, STDOUT_FILENO);
    body();
    // Skips stdio flushing, so a body using printf must flush it itself.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(out);
  ChildOutcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                       ReadFileBytes(pattern)};
  unlink(pattern);
  return outcome;
}

}  // namespace test
