// spawn.h - running a child program to its end and taking its outcome.
//
// The child is started from an exact path (no search, no shell), gets a
// copy of this process's environment and every descriptor that is not
// close-on-exec, and is waited for. The outcome is told in the engine
// status's own terms: a start error code, or a termination word.
#pragma once

#include <cstdint>

/// How a child program's run went.
struct ChildRun {
  /// 0 when the program was started; otherwise the start error code:
  /// 2 file not found, 3 path not found, 4 too many open files, 5 access
  /// denied, 8 not enough memory, 10 bad environment, 11 bad format,
  /// 31 any other failure.
  std::uint16_t StartError;
  /// When started: the ending type times 256 plus the exit code (see the
  /// ending types below).
  std::uint16_t Termination;
};

/// Ending type of a program that ended by itself; its exit code follows.
inline constexpr std::uint16_t kNormalEnding = 0;
/// Ending type of a program ended by a keyboard break (SIGINT); code 0.
inline constexpr std::uint16_t kBreakEnding = 1;
/// Ending type of a program ended by any other signal; the code is the
/// signal's number. Also the word, with code 0, of a program whose end
/// could not be learned.
inline constexpr std::uint16_t kSignalEnding = 2;

/// Starts the program at `path` exactly as written, with `arguments` (a
/// null-terminated list; arguments[0] is the program's name), and waits
/// until it ends. While it runs this process ignores SIGINT and SIGQUIT
/// and the child has the default handling of both (and of SIGCHLD and
/// SIGPIPE), so a keyboard break reaches the child alone; a break signal
/// that was ignored before the run stays ignored in the child. The
/// handling in force before is put back afterwards.
///
/// With `parentIdName` (a name of at most kMaxParentIdName characters),
/// the child's environment also holds `<parentIdName>=<this process's
/// id>`, in place of any such variable of this process's own: the child
/// compares it with its parent's id to tell that this process ended even
/// before the child could ask to be told. Start error 8 when there is no
/// memory for that environment.
ChildRun RunChildProgram(const char* path, const char* const* arguments,
                         const char* parentIdName = nullptr);

/// The longest name RunChildProgram hands its id down in.
inline constexpr int kMaxParentIdName = 40;
