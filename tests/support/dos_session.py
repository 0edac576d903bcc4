#!/usr/bin/env python3
"""dos_session.py - a DOS session in dosemu2 as OPUS's node has it, for
the tests and the demo: a batch file run by a small command interpreter
whose `unix` starts a Linux program the way dosemu2's does.

  dos_session.py [options] BATCH [ARGUMENT...]

  --dosemurc FILE   the emulator's settings: $_unix_exec and
                    $_lredir_paths are read from it
  --start-dir DIR   the host directory the emulator was started from
                    (where a program that `unix` starts runs)
  --env NAME=VALUE  one more variable of the emulator's own environment
                    (besides PATH and HOME, which it always has)
  --root-ok         let `unix` run with a real user id of 0 (the
                    emulator refuses it; tests that must run as root say
                    so)

BATCH is a Linux path; the ARGUMENTs are its %1 to %9. The session's
standard output is the DOS screen; its exit code is the errorlevel the
batch file left. Drive C: is the boot drive and taken until `lredir -f`
maps it.

What `unix PROGRAM ARGS` does, as measured with dosemu2 2.0pre9:

- PROGRAM must be listed in $_unix_exec. The list is searched as text
  and only the first place PROGRAM occurs counts: it is allowed when a
  blank or the end follows there. So `/x/opus-zapta8k` is refused when
  `/x/opus-zapta8k-g` is listed before it.
- The words are split at blanks; double quotes group words and are
  removed; case and backslashes are kept.
- The program runs in the start directory, not the DOS current one,
  with an environment of PATH and HOME (and --env) only.
- Its standard input, output and error are a pseudo-terminal, the DOS
  screen: what it writes there is shown on the session's output.
- Exit code 0 is errorlevel 0; any other end, a signal included, is
  errorlevel 192.
- Under a real user id 0, `unix` refuses to run anything.

The interpreter knows: `@` before a command, `echo off`, `rem`, `echo
TEXT` (to the screen), `echo TEXT > FILE` and `echo TEXT >> FILE`
(TEXT, then CR LF: the blank before `>` stays part of the line), `type
FILE`, `call BATCH ARGS`, `if [not] errorlevel N COMMAND`, `if [not]
exist FILE COMMAND`, `lredir [-f] L: DIR`, `cd PATH` and `unix`. %0 to
%9 and %% are expanded. Any other command stops the session with exit
code 250 and says so, so that a test notices a batch file it cannot
stand in for. DOS paths are found case-blind in the mapped directories;
a file DOS creates gets the name as written, mode 0640.
"""
import os
import pty
import select
import sys

ERRORLEVEL_FAILED = 192
UNKNOWN_COMMAND = 250


class Session:
    def __init__(self, unix_exec, lredir_paths, start_dir, env, root_ok):
        self.unix_exec = unix_exec
        self.lredir_paths = lredir_paths
        self.start_dir = start_dir
        self.env = env
        self.root_ok = root_ok
        self.drives = {}  # letter -> Linux directory
        self.cwd = {}  # letter -> components of the DOS current directory
        self.drive = "C"
        self.errorlevel = 0

    def screen(self, text):
        sys.stdout.write(text)
        sys.stdout.flush()

    # --- DOS paths in the mapped directories

    def split_dos(self, path):
        drive = self.drive
        if len(path) >= 2 and path[1] == ":":
            drive, path = path[0].upper(), path[2:]
        parts = [] if path.startswith("\\") else list(self.cwd.get(drive, []))
        for part in path.replace("/", "\\").split("\\"):
            if part in ("", "."):
                continue
            if part == "..":
                if parts:
                    parts.pop()
                continue
            parts.append(part)
        return drive, parts

    def host_path(self, path):
        """The Linux path of a DOS path: existing components found
        case-blind, others kept as written; None when its drive is not
        mapped."""
        drive, parts = self.split_dos(path)
        if drive not in self.drives:
            return None
        host = self.drives[drive]
        for part in parts:
            found = part
            try:
                names = sorted(os.listdir(host))
            except OSError:
                names = []
            if part not in names:
                for name in names:
                    if name.upper() == part.upper():
                        found = name
                        break
            host = os.path.join(host, found)
        return host

    # --- the interpreter

    def expand(self, line, args):
        out, i = [], 0
        while i < len(line):
            c = line[i]
            if c == "%" and i + 1 < len(line):
                n = line[i + 1]
                if n == "%":
                    out.append("%")
                    i += 2
                    continue
                if n.isdigit():
                    k = int(n)
                    out.append(args[k] if k < len(args) else "")
                    i += 2
                    continue
            out.append(c)
            i += 1
        return "".join(out)

    def run_batch(self, host_file, args):
        with open(host_file, "rb") as f:
            lines = f.read().decode("latin-1").split("\n")
        for raw in lines:
            line = self.expand(raw.rstrip("\r"), args).lstrip(" \t")
            if not self.command(line):
                return False
        return True

    def command(self, line):
        if line.startswith("@"):
            line = line[1:].lstrip()
        if not line or line.startswith(":"):
            return True
        word, _, rest = line.partition(" ")
        verb = word.lower()
        if verb == "rem":
            return True
        if verb == "echo":
            return self.echo(rest)
        if verb == "type":
            return self.type(rest.strip())
        if verb == "call":
            return self.call(rest.strip())
        if verb == "if":
            return self.if_(rest)
        if verb == "lredir":
            return self.lredir(rest.split())
        if verb == "cd":
            return self.cd(rest.strip())
        if verb == "unix":
            self.errorlevel = self.unix(rest)
            return True
        if len(verb) == 2 and verb[1] == ":" and not rest:
            self.drive = verb[0].upper()
            return True
        self.screen("dos_session: cannot stand in for: %s\r\n" % line)
        sys.exit(UNKNOWN_COMMAND)

    def echo(self, rest):
        if rest.strip().lower() in ("off", "on"):
            return True
        append = ">>" in rest
        if ">" in rest:
            text, _, target = rest.partition(">>" if append else ">")
            host = self.host_path(target.strip())
            if host is None:
                self.screen("Invalid drive\r\n")
                return True
            mode = "ab" if append else "wb"
            fresh = not os.path.exists(host)
            with open(host, mode) as f:
                f.write(text.encode("latin-1") + b"\r\n")
            if fresh:
                os.chmod(host, 0o640)
            return True
        self.screen(rest + "\r\n")
        return True

    def type(self, path):
        host = self.host_path(path)
        try:
            with open(host, "rb") as f:
                self.screen(f.read().decode("latin-1"))
        except (OSError, TypeError):
            self.screen("File not found - %s\r\n" % path)
        return True

    def call(self, rest):
        words = rest.split()
        host = self.host_path(words[0])
        if host is None or not os.path.isfile(host):
            self.screen("Bad command or file name - %s\r\n" % words[0])
            return True
        return self.run_batch(host, words)

    def if_(self, rest):
        words = rest.split(None, 1)
        negate = words and words[0].lower() == "not"
        if negate:
            words = words[1].split(None, 1)
        test, tail = words[0].lower(), words[1]
        argument, _, command = tail.partition(" ")
        if test == "errorlevel":
            holds = self.errorlevel >= int(argument)
        elif test == "exist":
            host = self.host_path(argument)
            holds = host is not None and os.path.exists(host)
        else:
            self.screen("dos_session: cannot stand in for: if %s\r\n" % rest)
            sys.exit(UNKNOWN_COMMAND)
        if holds != bool(negate):
            return self.command(command)
        return True

    def lredir(self, words):
        force = "-f" in words
        words = [w for w in words if w != "-f"]
        letter, directory = words[0][0].upper(), words[1]
        allowed = any(
            directory == p or directory.startswith(p.rstrip("/") + "/")
            for p in self.lredir_paths
        )
        if not allowed:
            self.screen("lredir: %s is not in $_lredir_paths\r\n" % directory)
            self.errorlevel = 1
        elif (letter in self.drives or letter == "C") and not force:
            self.screen("lredir: %s: is already redirected\r\n" % letter)
            self.errorlevel = 1
        else:
            self.drives[letter] = directory
            self.cwd[letter] = []
            self.errorlevel = 0
        return True

    def cd(self, path):
        drive, parts = self.split_dos(path)
        host = self.host_path(path)
        if host is None or not os.path.isdir(host):
            self.screen("Invalid directory\r\n")
            return True
        self.cwd[drive] = parts
        return True

    # --- unix

    def allowed(self, program):
        at = self.unix_exec.find(program)
        if at < 0:
            return False
        after = at + len(program)
        return after == len(self.unix_exec) or self.unix_exec[after] == " "

    def unix(self, rest):
        words = split_words(rest)
        if not words:
            return 0
        if os.getuid() == 0 and not self.root_ok:
            self.screen("unix: not allowed under root login\r\n")
            return 1
        if not self.allowed(words[0]):
            self.screen("unix: execution of %s is not allowed\r\n" % words[0])
            return 1
        pid, master = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.start_dir)
                os.execve(words[0], words, self.env)
            except OSError as error:
                os.write(2, ("unix: %s: %s\r\n" % (words[0], error)).encode())
            os._exit(127)
        while True:
            try:
                ready, _, _ = select.select([master], [], [], 0.2)
            except InterruptedError:
                continue
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                if data:
                    sys.stdout.buffer.write(data)
                    sys.stdout.flush()
                    continue
                break
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                pid = None
                break
        if pid is not None:
            _, status = os.waitpid(pid, 0)
        else:
            # What was left on the screen by the time the program ended.
            while select.select([master], [], [], 0.1)[0]:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    break
                if not data:
                    break
                sys.stdout.buffer.write(data)
            sys.stdout.flush()
        os.close(master)
        code = os.waitstatus_to_exitcode(status)
        return 0 if code == 0 else ERRORLEVEL_FAILED


def split_words(text):
    """At blanks; double quotes group words and are removed."""
    words, word, quoted, started = [], [], False, False
    for c in text:
        if c == '"':
            quoted = not quoted
            started = True
        elif c in " \t" and not quoted:
            if started:
                words.append("".join(word))
            word, started = [], False
        else:
            word.append(c)
            started = True
    if started:
        words.append("".join(word))
    return words


def setting(text, name):
    """The value of `$NAME = "..."` in a dosemurc; empty when absent."""
    for line in text.splitlines():
        left, _, right = line.partition("=")
        if left.strip() == "$" + name:
            return right.strip().strip('"')
    return ""


def main(argv):
    dosemurc, start_dir, extra, root_ok = None, os.getcwd(), {}, False
    while argv and argv[0].startswith("--"):
        option = argv.pop(0)
        if option == "--dosemurc":
            dosemurc = argv.pop(0)
        elif option == "--start-dir":
            start_dir = argv.pop(0)
        elif option == "--env":
            name, _, value = argv.pop(0).partition("=")
            extra[name] = value
        elif option == "--root-ok":
            root_ok = True
        else:
            sys.exit("dos_session: unknown option %s" % option)
    if not argv:
        sys.exit(__doc__)
    text = open(dosemurc).read() if dosemurc else ""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("HOME", "/"),
    }
    env.update(extra)
    session = Session(
        setting(text, "_unix_exec"),
        setting(text, "_lredir_paths").split(),
        start_dir,
        env,
        root_ok,
    )
    session.run_batch(argv[0], argv)
    sys.exit(session.errorlevel)


if __name__ == "__main__":
    main(sys.argv[1:])
