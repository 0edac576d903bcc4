// fuzz_support.cc - the work directory, the guarded run and the checks.
//
// The guard replaces two seams of the platform layer for the length of a
// run: the end-process hook, which jumps back with longjmp (the program's
// frames hold only plain records, so nothing is skipped that would need
// destroying), and the system call table, which captures standard output
// and keeps track of the files the code opens.
#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "platform/system_calls.h"
#include "text/limits.h"

namespace fuzz {
namespace {

// Empty until the first WorkDirectory call succeeds, which is how both functions that use it tell
// whether there is a directory to reuse or remove.
std::string Directory;

// Runs through atexit, so only on a normal exit: Broken ends in abort, which skips atexit handlers
// and leaves the directory and its files on disk.
void RemoveDirectory() {
  if (Directory.empty()) return;
  const std::string command = "rm -rf '" + Directory + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "could not remove %s\n", Directory.c_str());
  }
}

// The guarded run in progress.
std::jmp_buf* Jump = nullptr;
int EndCode = 0;
std::string Captured;
constexpr int MaxTracked = 64;
// The first OpenCount entries are the descriptors the current run has open, in no particular
// order.
int OpenFds[MaxTracked];
int OpenCount = 0;

// The code travels in EndCode because longjmp only delivers the fixed 1 that marks a failure. Jump
// must point at the buffer of a RunGuarded call that is still on the stack.
void JumpBack(int code) {
  EndCode = code;
  std::longjmp(*Jump, 1);
}

int TrackedOpen(const char* path, int flags, mode_t mode) {
  const int fd = kRealSystemCalls.Open(path, flags, mode);
  if (fd >= 0) {
    if (OpenCount == MaxTracked) Broken("more files open than a run needs");
    OpenFds[OpenCount++] = fd;
  }
  return fd;
}

// The last entry fills the gap: closing 5 in {5, 6, 7} leaves {7, 6}. A descriptor that isn't
// tracked is still passed on to the real close.
int TrackedClose(int fd) {
  int* end = OpenFds + OpenCount;
  int* found = std::find(OpenFds, end, fd);
  if (found != end) {
    *found = OpenFds[--OpenCount];
  }
  return kRealSystemCalls.Close(fd);
}

// Reports the full size for standard output, so the caller sees a complete write and has nothing
// to retry.
ssize_t CapturingWrite(int fd, const void* data, std::size_t size) {
  if (fd == STDOUT_FILENO) {
    Captured.append(static_cast<const char*>(data), size);
    return ssize_t(size);
  }
  return kRealSystemCalls.Write(fd, data, size);
}

}  // namespace

const std::string& WorkDirectory() {
  if (Directory.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/zfuzz.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) Broken("cannot make a work dir");
    Directory = pattern;
    std::atexit(RemoveDirectory);
  }
  return Directory;
}

std::string WorkPath(std::string_view name) {
  return WorkDirectory() + "/" + std::string(name);
}

void WriteBytes(const std::string& path, const std::uint8_t* data,
                std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (!out) Broken("cannot write the input file", path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool FileExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

void RemoveIfPresent(const std::string& path) { unlink(path.c_str()); }

// The sort makes two listings comparable, since readdir promises no order. Each name gets a slash
// after it, the last included: files a and b give "a/b/".
std::string ListWorkDirectory() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(WorkDirectory().c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += name + "/";
  return joined;
}

// The capture, the descriptor list and the jump target are shared globals, so a body must not
// start another guarded run.
Outcome RunGuarded(void (*body)(void*), void* context) {
  std::jmp_buf here;
  Outcome outcome;
  Captured.clear();
  OpenCount = 0;
  SystemCalls.Open = TrackedOpen;
  SystemCalls.Close = TrackedClose;
  SystemCalls.Write = CapturingWrite;
  // Set before the hook is installed, because JumpBack dereferences it.
  Jump = &here;
  SetEndProcessHookForTesting(JumpBack);
  // Zero on the direct call, 1 when JumpBack returns here. outcome is not changed between the two,
  // so its value stays defined after the jump.
  if (setjmp(here) == 0) {
    body(context);
  } else {
    outcome.Failed = true;
    outcome.ExitCode = EndCode;
  }
  SetEndProcessHookForTesting(nullptr);
  Jump = nullptr;
  SystemCalls = kRealSystemCalls;
  outcome.Stdout = Captured;
  const int leftOpen = OpenCount;
  for (int i = 0; i < OpenCount; ++i) kRealSystemCalls.Close(OpenFds[i]);
  OpenCount = 0;
  // Checked only once the hook and the call table are restored and the files closed. A failed run
  // may leave files open, as the jump cuts the body short.
  if (!outcome.Failed && leftOpen > 0) Broken("a file was left open");
  return outcome;
}

void CheckFailureMessage(const Outcome& outcome) {
  if (!outcome.Failed) return;
  if (outcome.ExitCode != 1) Broken("a failure whose exit code is not 1");
  const std::string& message = outcome.Stdout;
  const std::size_t colon = message.find(" : ");
  // "x : y" has its separator at 1 and size 5, so 4 < 5 passes; "x : " has size 4 and is refused
  // for lacking a reason.
  if (colon == std::string::npos || colon == 0 || colon + 3 >= message.size()) {
    Broken("a failure message not of the form 'word : reason'", message);
  }
  if (message.size() > std::size_t(kMessageCapacity)) {
    Broken("a failure message longer than its capacity", message);
  }
  if (message.find_first_of("\r\n") != std::string::npos) {
    Broken("a line end in a failure message", message);
  }
}

void Broken(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "BROKEN: %.*s\n", int(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "  detail: ");
    for (const char c : detail) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        std::fputc(byte, stderr);
      } else {
        std::fprintf(stderr, "\\x%02X", byte);
      }
    }
    std::fputc('\n', stderr);
  }
  std::abort();
}

void CheckWholeLines(std::string_view what, std::string_view text) {
  if (!text.empty() &&
      (text.size() < 2 || text.substr(text.size() - 2) != "\r\n")) {
    Broken(what, text);
  }
  std::size_t at = 0;
  // Looks at every LF, so a bare one in the middle is caught too; at == 0 is tested first because
  // no byte precedes it.
  while ((at = text.find('\n', at)) != std::string_view::npos) {
    if (at == 0 || text[at - 1] != '\r') Broken(what, text);
    ++at;
  }
}

// The views point into text, whose storage must outlive them. "a\r\n\r\nb" gives "a" and an empty
// line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace fuzz
