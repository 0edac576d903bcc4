// process-posix.cc - ending the process and keyboard breaks on POSIX.
//
// The break handler may only make async-signal-safe calls: it writes the
// report with write(2) and leaves with _exit(2). _exit is called
// directly, not through the table: the end hook is the seam for tests.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "platform/process.h"
#include "platform/system_calls.h"

extern char** environ;

namespace {

const char* volatile BreakLocation = "start";

void (*EndProcessHook)(int code) = nullptr;

void WriteAll(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = SystemCalls.Write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= std::size_t(n);
  }
}

void OnBreak(int) {
  WriteAll("Run Time Error [");
  WriteAll(BreakLocation);
  WriteAll("] User Break ");
  _exit(1);
}

}  // namespace

void EndProcess(int code) {
  if (EndProcessHook != nullptr) EndProcessHook(code);
  _exit(code);
}

void SetEndProcessHookForTesting(void (*hook)(int code)) {
  EndProcessHook = hook;
}

void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGQUIT}) {
    // A break the program was started with ignored (a background job of a
    // shell) stays ignored: it is not this program's to take.
    struct sigaction inherited {};
    if (SystemCalls.SigAction(signal, nullptr, &inherited) == 0 &&
        inherited.sa_handler == SIG_IGN) {
      continue;
    }
    SystemCalls.SigAction(signal, &action, nullptr);
  }
}

void IgnoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  SystemCalls.SigAction(SIGPIPE, &ignore, nullptr);
}

void SetBreakLocation(const char* location) { BreakLocation = location; }

void* AllocateBlock(unsigned size) { return SystemCalls.Allocate(size); }

void FreeBlock(void* block) { SystemCalls.Free(block); }

const char* EnvironmentValue(const char* name) {
  return SystemCalls.GetEnv(name);
}

const char* EnvironmentEntry(int index) {
  if (environ == nullptr || index < 0) return nullptr;
  return environ[index];
}
