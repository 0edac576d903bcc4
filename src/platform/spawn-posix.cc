// spawn-posix.cc - running a child program with posix_spawn and waitpid.
//
// posix_spawn, not posix_spawnp: the path is used as given, with no search
// and no shell fallback, and a failed exec comes back as its error number.
// The signal handling of this process is changed only for the length of
// the run and always put back; nothing here prints or stops the program.
// The child's environment is this process's own, or a copy of its list
// with one variable set (the parent's id), never a change to this
// process's environment.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/spawn.h"
#include "platform/system_calls.h"

extern char** environ;

namespace {

// The signals whose handling this process sets aside during a run: the
// two keyboard breaks go to the child alone, and SIGCHLD must not be
// ignored, or the child would be reaped before its status could be read.
struct SavedSignals {
  struct sigaction Interrupt;
  struct sigaction Quit;
  struct sigaction Child;
  struct sigaction Terminate;
  struct sigaction HangUp;
};

// SIGTERM and SIGHUP (the window closed, an operator) are passed on to the
// running child, which then ends in order, and the run waits for it: the
// child must not be left running with nobody to report what it did. A
// signal that comes before the child's id is known is kept and passed on
// once it is. kill is called directly: it is what a handler may call.
volatile sig_atomic_t RunningChild = 0;
volatile sig_atomic_t PendingSignal = 0;

void PassOn(int signal) {
  const int saved = errno;
  if (RunningChild > 0) {
    kill(RunningChild, signal);
  } else {
    PendingSignal = signal;
  }
  errno = saved;
}

SavedSignals SetSignalsForRun() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction passOn {};
  passOn.sa_handler = PassOn;
  sigemptyset(&passOn.sa_mask);
  RunningChild = 0;
  PendingSignal = 0;
  SavedSignals saved;
  SystemCalls.SigAction(SIGINT, &ignore, &saved.Interrupt);
  SystemCalls.SigAction(SIGQUIT, &ignore, &saved.Quit);
  SystemCalls.SigAction(SIGCHLD, &standard, &saved.Child);
  SystemCalls.SigAction(SIGTERM, &passOn, &saved.Terminate);
  SystemCalls.SigAction(SIGHUP, &passOn, &saved.HangUp);
  return saved;
}

void PutSignalsBack(const SavedSignals& saved) {
  SystemCalls.SigAction(SIGHUP, &saved.HangUp, nullptr);
  SystemCalls.SigAction(SIGTERM, &saved.Terminate, nullptr);
  RunningChild = 0;
  SystemCalls.SigAction(SIGCHLD, &saved.Child, nullptr);
  SystemCalls.SigAction(SIGQUIT, &saved.Quit, nullptr);
  SystemCalls.SigAction(SIGINT, &saved.Interrupt, nullptr);
}

// The child's environment: this process's, with `entry` ("NAME=value")
// in place of every variable of that name. Held in a block of the heap.
struct ChildEnvironment {
  char** Pointers = nullptr;  ///< null-terminated; null when not made
  char Entry[kMaxParentIdName + 24];
};

// True when `variable` ("NAME=value") is of the name that ends `entry`'s
// first `nameLength` characters and its '='.
bool SameName(const char* variable, const char* entry, int nameLength) {
  for (int i = 0; i <= nameLength; ++i) {
    if (variable[i] != entry[i]) return false;
  }
  return true;
}

// Fills `environment` for a child told this process's id under `name`;
// false when there is no memory for it or the name is too long.
bool MakeChildEnvironment(const char* name, ChildEnvironment& environment) {
  int nameLength = 0;
  while (name[nameLength] != '\0') {
    if (++nameLength > kMaxParentIdName) return false;
  }
  char* out = environment.Entry;
  for (int i = 0; i < nameLength; ++i) *out++ = name[i];
  *out++ = '=';
  char digits[24];
  int count = 0;
  unsigned long id = static_cast<unsigned long>(SystemCalls.GetPid());
  do {
    digits[count++] = static_cast<char>('0' + id % 10);
    id /= 10;
  } while (id != 0);
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  std::size_t variables = 0;
  while (environ[variables] != nullptr) ++variables;
  environment.Pointers = static_cast<char**>(
      SystemCalls.Allocate((variables + 2) * sizeof(char*)));
  if (environment.Pointers == nullptr) return false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < variables; ++i) {
    if (!SameName(environ[i], environment.Entry, nameLength)) {
      environment.Pointers[kept++] = environ[i];
    }
  }
  environment.Pointers[kept++] = environment.Entry;
  environment.Pointers[kept] = nullptr;
  return true;
}

// Starts the child with the default handling of the signals set aside
// above, and of SIGPIPE, which this process ignores, in `environment`; a
// keyboard break this process was started with ignored stays ignored in
// the child too. Returns 0 or the error number.
int Start(const char* path, const char* const* arguments,
          char* const* environment, const SavedSignals& saved, pid_t& child) {
  posix_spawnattr_t attributes;
  int error = posix_spawnattr_init(&attributes);
  if (error != 0) return error;
  sigset_t standard;
  sigemptyset(&standard);
  if (saved.Interrupt.sa_handler != SIG_IGN) sigaddset(&standard, SIGINT);
  if (saved.Quit.sa_handler != SIG_IGN) sigaddset(&standard, SIGQUIT);
  sigaddset(&standard, SIGPIPE);
  sigaddset(&standard, SIGCHLD);
  sigaddset(&standard, SIGTERM);
  sigaddset(&standard, SIGHUP);
  error = posix_spawnattr_setsigdefault(&attributes, &standard);
  if (error == 0) {
    error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  if (error == 0) {
    // posix_spawn leaves the argument strings alone; its prototype predates
    // const.
    error = SystemCalls.Spawn(&child, path, nullptr, &attributes,
                              const_cast<char* const*>(arguments), environment);
  }
  posix_spawnattr_destroy(&attributes);
  return error;
}

// The start error code (see ChildRun) of the system's error number.
std::uint16_t StartErrorCode(int number) {
  switch (number) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return 5;
    case ENOMEM:
    case EAGAIN:
      return 8;
    case E2BIG:
      return 10;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
      return 11;
    default:
      return 31;
  }
}

std::uint16_t Word(std::uint16_t type, int code) {
  return std::uint16_t(type * 256 + (code & 0xFF));
}

std::uint16_t WaitForEnd(pid_t child) {
  int status = 0;
  pid_t ended;
  do {
    ended = SystemCalls.WaitPid(child, &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (ended != child) return Word(kSignalEnding, 0);
  if (WIFEXITED(status)) return Word(kNormalEnding, WEXITSTATUS(status));
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) {
    return Word(kBreakEnding, 0);
  }
  if (WIFSIGNALED(status)) return Word(kSignalEnding, WTERMSIG(status));
  return Word(kSignalEnding, 0);
}

}  // namespace

ChildRun RunChildProgram(const char* path, const char* const* arguments,
                         const char* parentIdName) {
  ChildEnvironment environment;
  if (parentIdName != nullptr &&
      !MakeChildEnvironment(parentIdName, environment)) {
    return ChildRun{8, 0};
  }
  const SavedSignals saved = SetSignalsForRun();
  pid_t child = -1;
  const int error =
      Start(path, arguments,
            environment.Pointers != nullptr ? environment.Pointers : environ,
            saved, child);
  ChildRun run{0, 0};
  if (error != 0) {
    run.StartError = StartErrorCode(error);
  } else {
    RunningChild = child;
    if (PendingSignal != 0) kill(child, PendingSignal);
    run.Termination = WaitForEnd(child);
    RunningChild = 0;
  }
  PutSignalsBack(saved);
  if (environment.Pointers != nullptr) SystemCalls.Free(environment.Pointers);
  return run;
}
