// arguments_test.cc - the engine's command line: accepted forms and faults.
//
// Each row is one argv and either the record it gives or the exact message.
#include "arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vizave {
namespace {

// Runs whole command lines through ParseArguments and checks the record or the message that comes
// out. This helper turns a list of words into an argv with the program name in front; its pointers
// borrow from args, which outlives the call. The accepted lines have one shape: single-letter
// options in any order, a transfer word, the word f, and a target that ends the line. GoodForms
// compares the record field by field, and BadForms compares the full text of the message.
bool Parse(const std::vector<std::string>& args, EngineArguments& out,
           std::string& error) {
  std::vector<const char*> argv = {"vizave.com"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseArguments(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(ArgumentsTest, GoodForms) {
  struct Row {
    std::vector<std::string> Args;
    // From 1 to 255; the last row uses the upper limit and also gives the options in another
    // order, which must not matter.
    int Port;
    // The full 32-bit range is accepted, up to 4294967295.
    std::uint32_t LineRate;
    // Tells a missing u option from u0: both leave the rate at 0, but u0 sets this to true.
    bool HasLink;
    std::uint32_t Link;
    bool Carrier;
    // Lower-case l is an option of its own and has nothing to do with the upper-case L that starts
    // the log name, so letter case must be kept.
    bool Locked;
    // The first letter of the transfer word decides: smb and ssb send, rmb and rsb get.
    Direction Way;
    // The second letter decides: m gives Zmodem8k and s gives Ymodem1k.
    Protocol Kind;
    // Set when sending, without the leading '@'; blanks in the name are kept. It stays empty when
    // getting.
    std::string List;
    // Set when getting, with the final '.' taken off: "/opus/upload/." gives "/opus/upload/" and
    // "/x/upload." gives "/x/upload". A lone "." is kept, since nothing would be left of it.
    std::string Dir;
  } rows[] = {
      {{"p1", "s38400", "Lxfer01.log", "smb", "f", "@/home/opus/EZapta01.lst"},
       1,
       38400,
       false,
       0,
       false,
       false,
       Direction::Send,
       Protocol::Zmodem8k,
       "/home/opus/EZapta01.lst",
       ""},
      {{"p2", "s115200", "Ld.log", "u9600", "c", "l", "rmb", "f",
        "/opus/upload/."},
       2,
       115200,
       true,
       9600,
       true,
       true,
       Direction::Get,
       Protocol::Zmodem8k,
       "",
       "/opus/upload/"},
      {{"p1", "s300", "Lx", "ssb", "f", "@list with blank.lst"},
       1,
       300,
       false,
       0,
       false,
       false,
       Direction::Send,
       Protocol::Ymodem1k,
       "list with blank.lst",
       ""},
      {{"p1", "s600", "Lx", "rsb", "f", "/x/upload."},
       1,
       600,
       false,
       0,
       false,
       false,
       Direction::Get,
       Protocol::Ymodem1k,
       "",
       "/x/upload"},
      {{"p1", "s600", "Lx", "rsb", "f", "."},
       1,
       600,
       false,
       0,
       false,
       false,
       Direction::Get,
       Protocol::Ymodem1k,
       "",
       "."},
      {{"l", "c", "u0", "Lx", "s4294967295", "p255", "rmb", "f", "up dir/."},
       255,
       4294967295u,
       true,
       0,
       true,
       true,
       Direction::Get,
       Protocol::Zmodem8k,
       "",
       "up dir/"},
  };
  for (const Row& row : rows) {
    // A new record for each row, so a value set by an earlier line cannot hide a field that was
    // left unset.
    EngineArguments got;
    std::string error;
    // Stops the test at a refused line, because the fields of such a record are not worth
    // comparing.
    ASSERT_TRUE(Parse(row.Args, got, error)) << error;
    EXPECT_EQ(row.Port, got.Port);
    EXPECT_EQ(row.LineRate, got.LineRate);
    EXPECT_EQ(row.HasLink, got.HasLinkRate);
    EXPECT_EQ(row.Link, got.LinkRate);
    EXPECT_EQ(row.Carrier, got.WatchCarrier);
    EXPECT_EQ(row.Locked, got.RateLocked);
    EXPECT_EQ(row.Way, got.Way);
    EXPECT_EQ(row.Kind, got.Kind);
    EXPECT_EQ(row.List, got.ListPath);
    EXPECT_EQ(row.Dir, got.ReceiveDir);
  }
}

TEST(ArgumentsTest, BadForms) {
  struct Row {
    // Most rows are a good line with one thing wrong. With several parts missing the first is
    // named, in the order port, line rate, log, transfer word, f, target; the empty line therefore
    // reports the port.
    std::vector<std::string> Args;
    // A bad argument is quoted in the message, a missing one is described by its form. Repeating
    // an option is a fault even with the same value, as in "p1" "p1". A rate one above 32 bits,
    // 4294967296, gets the same message as one that is no number. After the transfer word the
    // meaning goes by position: "g" is reported as a wrong f, "l" as a bad send list and not as
    // the option, and a second "rmb" as something after the target.
    std::string Message;
  } rows[] = {
      {{}, "missing argument: p<port>"},
      {{"s300", "Lx", "smb", "f", "@l"}, "missing argument: p<port>"},
      {{"p1", "Lx", "smb", "f", "@l"}, "missing argument: s<line rate>"},
      {{"p1", "s300", "smb", "f", "@l"}, "missing argument: L<transfer log>"},
      {{"p1", "s300", "Lx"}, "missing argument: smb, ssb, rmb or rsb"},
      {{"p1", "s300", "Lx", "smb"},
       "missing argument: f after the transfer word"},
      {{"p1", "s300", "Lx", "smb", "f"}, "missing argument: @<send list>"},
      {{"p1", "s300", "Lx", "rmb", "f"},
       "missing argument: <upload directory> ending in '.'"},
      {{"p0", "s300", "Lx", "smb", "f", "@l"},
       "bad argument 'p0': port must be a number from 1 to 255"},
      {{"p256", "s300", "Lx", "smb", "f", "@l"},
       "bad argument 'p256': port must be a number from 1 to 255"},
      {{"p", "s300", "Lx", "smb", "f", "@l"},
       "bad argument 'p': port must be a number from 1 to 255"},
      {{"p1", "p1", "s300", "Lx", "smb", "f", "@l"},
       "bad argument 'p1': port given twice"},
      {{"p1", "s-3", "Lx", "smb", "f", "@l"},
       "bad argument 's-3': rate must be a decimal number"},
      {{"p1", "s4294967296", "Lx", "smb", "f", "@l"},
       "bad argument 's4294967296': rate must be a decimal number"},
      {{"p1", "s300", "s300", "Lx", "smb", "f", "@l"},
       "bad argument 's300': rate given twice"},
      {{"p1", "s300", "u1x", "Lx", "smb", "f", "@l"},
       "bad argument 'u1x': rate must be a decimal number"},
      {{"p1", "s300", "u1", "u1", "Lx", "smb", "f", "@l"},
       "bad argument 'u1': rate given twice"},
      {{"p1", "s300", "L", "smb", "f", "@l"},
       "bad argument 'L': no transfer log name"},
      {{"p1", "s300", "Lx", "Ly", "smb", "f", "@l"},
       "bad argument 'Ly': transfer log given twice"},
      {{"p1", "s300", "Lx", "c", "c", "smb", "f", "@l"},
       "bad argument 'c': given twice"},
      {{"p1", "s300", "Lx", "l", "l", "smb", "f", "@l"},
       "bad argument 'l': given twice"},
      {{"p1", "s300", "Lx", "x", "smb", "f", "@l"},
       "bad argument 'x': unknown argument"},
      {{"p1", "s300", "Lx", "", "smb", "f", "@l"},
       "bad argument '': empty argument"},
      // Control characters are quoted escaped: the message stays one line.
      {{"p1", "s300", "Lx", "x\ny\x1b", "smb", "f", "@l"},
       "bad argument 'x\\x0Ay\\x1B': unknown argument"},
      {{"p1", "s300", "Lx", "SMB", "f", "@l"},
       "bad argument 'SMB': unknown argument"},
      {{"p1", "s300", "Lx", "smb", "g", "@l"},
       "bad argument 'g': expected f after the transfer word"},
      {{"p1", "s300", "Lx", "smb", "f", "l"},
       "bad argument 'l': send list must be given as @<file>"},
      {{"p1", "s300", "Lx", "smb", "f", "@"},
       "bad argument '@': send list must be given as @<file>"},
      {{"p1", "s300", "Lx", "rmb", "f", "/up/"},
       "bad argument '/up/': upload directory must end in '.'"},
      {{"p1", "s300", "Lx", "smb", "f", "@l", "extra"},
       "bad argument 'extra': nothing may follow the target of smb"},
      {{"p1", "s300", "Lx", "rsb", "f", "up.", "rmb"},
       "bad argument 'rmb': nothing may follow the target of rsb"},
  };
  for (const Row& row : rows) {
    EngineArguments got;
    std::string error;
    // The expected message also labels the row, so a line accepted by mistake can be found in the
    // output.
    EXPECT_FALSE(Parse(row.Args, got, error)) << row.Message;
    EXPECT_EQ(row.Message, error);
  }
}

}  // namespace
}  // namespace vizave
