// child.h - runs sz or rz with its three standard streams on pipes.
//
// SpawnChild reports an exec failure (program missing) as an error instead
// of a child that exits at once. The parent's ends are non-blocking and
// close-on-exec. The child's stdout can be a given descriptor (the line
// itself) instead of a pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vizave {

struct Child {
  /// Set before SpawnChild to give the child this descriptor as its stdout
  /// (Out then stays -1); the caller keeps and closes it.
  int StdoutTo = -1;
  pid_t Pid = -1;
  int In = -1;   ///< the child's stdin, written by us
  int Out = -1;  ///< the child's stdout, read by us
  int Err = -1;  ///< the child's stderr, read by us
};

/// Starts argv[0] (looked up on PATH) in the directory open as `dir` (the
/// current one when -1); it ends when this process does.
bool SpawnChild(const std::vector<std::string>& argv, int dir, Child& child,
                std::string& error);

/// Non-blocking (or blocking when `wait`) reap; true once it has ended,
/// with its wait status in *status.
bool ReapChild(Child& child, bool wait, int& status);

/// Closes whichever of the three pipes are still open.
void CloseChildPipes(Child& child);

}  // namespace vizave
