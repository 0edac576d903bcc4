// child.cc - fork/exec of lrzsz with pipes, and reaping it.
//
// An extra close-on-exec pipe carries errno back when exec fails, so the
// caller learns of a missing sz/rz at once. Signal dispositions and the
// mask are reset in the child before exec.
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vizave {
namespace {

// Skips ends that are -1, so it can be called on pairs that pipe2 never filled, and marks closed
// ends so they are not closed twice.
void ClosePair(int pair[2]) {
  for (int i = 0; i < 2; ++i) {
    if (pair[i] >= 0) close(pair[i]);
    pair[i] = -1;
  }
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// In the child, after fork: never returns.
[[noreturn]] void ExecChild(char* const argv[], int dir, int in, int out,
                            int err, int report, pid_t engine) {
  // A blocked mask and ignored signals survive exec, so without this reset lrzsz would inherit
  // them from the engine.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  // lrzsz ends with the engine, even when the engine is killed outright.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Had the engine died before prctl took effect, the death signal would never arrive; a changed
  // parent pid reveals that.
  if (getppid() != engine) _exit(127);
  int code = 0;
  if (dir >= 0 && fchdir(dir) != 0) code = errno;
  // The originals are close-on-exec, but descriptors made by dup2 are not, so the new program
  // keeps its standard streams.
  if (code == 0 && (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0))
    code = errno;
  if (code == 0) {
    // Returns only on failure; the code then goes to the parent through the report pipe.
    execvp(argv[0], argv);
    code = errno;
  }
  ssize_t ignored = write(report, &code, sizeof code);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool SpawnChild(const std::vector<std::string>& argv, int dir, Child& child,
                std::string& error) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  int report[2] = {-1, -1};
  // With a given stdout no pipe is made, and out stays at -1 for the rest of the function.
  const bool outPipe = child.StdoutTo < 0;
  if (pipe2(in, O_CLOEXEC) != 0 || (outPipe && pipe2(out, O_CLOEXEC) != 0) ||
      pipe2(err, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot make pipes: ") + strerror(errno);
    ClosePair(in), ClosePair(out), ClosePair(err), ClosePair(report);
    return false;
  }
  // The pointer array is built before fork, so the child has nothing to allocate. It points into
  // argv's strings, and execvp needs the closing null.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t engine = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start ") + argv[0] + ": " + strerror(errno);
    ClosePair(in), ClosePair(out), ClosePair(err), ClosePair(report);
    return false;
  }
  if (pid == 0)
    ExecChild(args.data(), dir, in[0], outPipe ? out[1] : child.StdoutTo,
              err[1], report[1], engine);
  // The parent must drop its copy of the report pipe's write end, or the read below would never
  // see end of file after a successful exec.
  close(in[0]), close(err[1]), close(report[1]);
  if (outPipe) close(out[1]);
  int code = 0;
  ssize_t got;
  // Blocks until the child's exec closes the pipe, giving 0 bytes, or the child writes its errno,
  // giving a full int.
  do {
    got = read(report[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // Filled in before the result is examined, because the failure path reaps and closes through
  // these fields.
  child.Pid = pid;
  child.In = in[1];
  child.Out = out[0];
  child.Err = err[0];
  if (got == static_cast<ssize_t>(sizeof code)) {
    int status = 0;
    ReapChild(child, true, status);
    CloseChildPipes(child);
    error = std::string("cannot run ") + argv[0] + ": " + strerror(code);
    return false;
  }
  // Done only after exec is known to have worked. It affects the parent's ends alone; the child's
  // ends stay blocking.
  SetNonBlocking(child.In);
  if (child.Out >= 0) SetNonBlocking(child.Out);
  SetNonBlocking(child.Err);
  return true;
}

// Safe to repeat: once Pid is -1 it returns true at once and leaves status unchanged.
bool ReapChild(Child& child, bool wait, int& status) {
  if (child.Pid < 0) return true;
  pid_t got;
  do {
    got = waitpid(child.Pid, &status, wait ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  // Zero comes only from WNOHANG and means the child is still running, so Pid is kept for the next
  // call.
  if (got == 0) return false;
  child.Pid = -1;
  return true;
}

// StdoutTo is left out because that descriptor belongs to the caller.
void CloseChildPipes(Child& child) {
  for (int* fd : {&child.In, &child.Out, &child.Err}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace vizave
