// usage.cc - the engine's usage text and version line.
#include "usage.h"

#include <cstdio>
#include <cstring>

#include "program_version.h"

namespace vizave {
namespace {

// Adjacent literals join into one string, so each output line needs its own "\n". The text goes
// out through fputs, not as a printf format, so a percent sign in it would print as it stands.
constexpr char kUsage[] =
    "Usage: vizave.com p<N> s<rate> L<log> [u<rate>] [c] [l] smb|ssb f "
    "@<list>\n"
    "       vizave.com p<N> s<rate> L<log> [u<rate>] [c] [l] rmb|rsb f "
    "<dir>.\n"
    "       vizave.com --help | --version\n"
    "\n"
    "The transfer engine of zapta8k-g and zapta8k: sends the files of <list>\n"
    "or receives into <dir> (smb/rmb ZMODEM, 8 KiB blocks; ssb/rsb YMODEM\n"
    "batch, 1 KiB blocks) over port N, the device in ZAPTA_PORT<N>\n"
    "(else /dev/ttyS0 for 1, /dev/ttyS1 for 2; - is stdin and stdout), and\n"
    "writes one line per file to <log>. c watches the carrier.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See vizave.com(1).\n";

}  // namespace

bool AnswerPerson(int argc, const char* const argv[], int& exitCode) {
  // argc counts the program name, so "vizave.com --help" gives 2.
  if (argc != 2) return false;
  int written = 0;
  if (std::strcmp(argv[1], "--help") == 0) {
    written = std::fputs(kUsage, stdout);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    written = std::printf("vizave.com %s\n", kProgramVersion);
  } else {
    // exitCode is left untouched here, so it means something only after a true return.
    return false;
  }
  // stdout may be buffered, so a write error such as a full disk may show only at the flush.
  const bool flushed = std::fflush(stdout) == 0;
  // fputs and printf both return a negative value on failure.
  exitCode = written >= 0 && flushed ? 0 : 1;
  return true;
}

}  // namespace vizave
