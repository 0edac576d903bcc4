// lrzsz_command.cc - builds the sz/rz argument vectors.
//
// rz keeps its default restricted mode (never -U, never -C). --junk-path
// drops every directory part of a sent name before rz checks or opens it,
// and -E renames on a clash instead of overwriting or appending, whatever
// the sender asks for. -vv gives the per-file messages lrzsz_progress reads.
#include "lrzsz_command.h"

#include "engine_limits.h"

namespace vizave {

std::vector<std::string> SenderCommand(Protocol kind,
                                       const std::vector<std::string>& paths) {
  std::vector<std::string> argv = {"sz", "-vv", "-b"};
  if (kind == Protocol::Zmodem8k) {
    argv.insert(argv.end(), {"--try-8k", "--start-8k"});
  } else {
    argv.insert(argv.end(), {"--ymodem", "-k"});
  }
  argv.push_back("--");
  argv.insert(argv.end(), paths.begin(), paths.end());
  return argv;
}

std::vector<std::string> ReceiverCommand(Protocol kind) {
  std::vector<std::string> argv = {"rz", "-vv", "-b",
                                   "-E", "-u",  "--junk-path"};
  if (kind == Protocol::Ymodem1k) argv.push_back("--ymodem");
  return argv;
}

unsigned BlockBytesOf(Protocol kind) {
  return kind == Protocol::Zmodem8k ? kZmodemBlockBytes : kYmodemBlockBytes;
}

}  // namespace vizave
