// telnet_test.cc - the telnet layer: data through it, commands out of it,
// and the answers it gives.
#include "line/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave {
namespace {

// Runs bytes through TelnetDecode, TelnetOpen and TelnetEncode and compares the results byte for
// byte. Decode returns the data left once the commands are taken out, while the codec gathers its
// answers in Replies and keeps the state of the options between calls. That state decides later
// answers, so each case starts with a codec of its own. Expected answers are put together from the
// command and option strings below, in the exact order they must be sent.
const std::string kIac = "\xff";

// Decodes `input` fed in pieces of `piece` bytes; returns the data.
std::string Decode(TelnetCodec& codec, const std::string& input,
                   std::size_t piece) {
  std::string data;
  // `piece` must not be 0, or `at` would never advance. The last piece may be shorter, as substr
  // stops at the end of the input.
  for (std::size_t at = 0; at < input.size(); at += piece) {
    std::string chunk = input.substr(at, piece);
    // Decoding is done in place: the data is moved to the front of the chunk and `kept` says how
    // much of it there is. So the chunk must be a writable copy, and what lies past `kept` is not
    // data.
    const std::size_t kept = TelnetDecode(
        codec, reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size());
    data.append(chunk.data(), kept);
  }
  return data;
}

TEST(TelnetTest, CommandsAndNegotiationLeaveOnlyData) {
  struct Row {
    const char* What;
    std::string Input;
    std::string Data;
  };
  // A b is a hex digit, so right after \xff it would be read as part of the escape; it stands in a
  // literal of its own.
  const Row rows[] = {
      {"plain", "abc", "abc"},
      {"IAC IAC is one 0xFF", "a" + kIac + kIac + "b",
       "a\xff"
       "b"},
      {"only 0xFF", kIac + kIac + kIac + kIac, "\xff\xff"},
      {"NOP dropped", "a" + kIac + "\xf1" + "b", "ab"},
      {"negotiation dropped", "a" + kIac + "\xfb\x01" + "b", "ab"},
      {"subnegotiation dropped",
       "a" + kIac + "\xfa\x18\x00xterm" + kIac + "\xf0" + "b", "ab"},
      {"IAC IAC inside a subnegotiation",
       kIac + "\xfa\x18" + kIac + kIac + "x" + kIac + "\xf0" + "z", "z"},
  };
  for (const Row& row : rows) {
    // With pieces of 1 every command is cut between all its bytes, so the codec has to remember
    // where it was; 1000 is longer than any row and gives the input whole.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
      TelnetCodec codec;
      codec.Him[kTelnetBinary] = TelnetOption::Yes;
      EXPECT_EQ(row.Data, Decode(codec, row.Input, piece))
          << row.What << ", in pieces of " << piece;
    }
  }
}

TEST(TelnetTest, CrNulIsCrOnlyOutsideBinary) {
  TelnetCodec text;
  // The lengths are given because a string made from a bare literal ends at its first NUL. Fed one
  // byte at a time, the CR and its NUL come in different calls: the 9 bytes lose two NULs and
  // leave 7, while CR LF passes unchanged.
  EXPECT_EQ(std::string("a\rb\r\nc\r", 7),
            Decode(text, std::string("a\r\0b\r\nc\r\0", 9), 1));
  TelnetCodec binary;
  binary.Him[kTelnetBinary] = TelnetOption::Yes;
  EXPECT_EQ(std::string("a\r\0b", 4),
            Decode(binary, std::string("a\r\0b", 4), 1));
}

const std::string kWill = kIac + "\xfb", kWont = kIac + "\xfc",
                  kDo = kIac + "\xfd", kDont = kIac + "\xfe";
// Binary is option 0, so its string needs a length or it would be empty.
const std::string kBin("\x00", 1), kEcho = "\x01", kSga = "\x03",
                                   kTtype = "\x18", kNaws = "\x1f",
                                   kLinemode = "\x22";

TEST(TelnetTest, OurOpeningPutsAClientIntoCharacterMode) {
  TelnetCodec codec;
  TelnetOpen(codec);
  EXPECT_EQ(
      kWill + kEcho + kWill + kSga + kDo + kSga + kWill + kBin + kDo + kBin,
      codec.Replies);
}

TEST(TelnetTest, AnswersAsABbsServerDoesNoLoops) {
  // The last two fields differ because each direction is agreed by itself: the caller's WILL turns
  // on the peer's binary, the caller's DO turns on ours.
  struct Row {
    const char* What;
    bool Opened;  // after our opening (else from a codec that said nothing)
    std::string Input;
    std::string Replies;
    bool PeerBinary;
    bool OurBinary;
  };
  // In "asked again" the caller never sends DO for binary, so ours stays off though the peer's is
  // on. In "others refused" seven requests get four answers: linemode is refused twice, once as DO
  // and once as WILL, since the two sides are remembered apart. In the option 255 row the 0xFF
  // after WILL is the option itself, and it is not doubled in the answer.
  const Row rows[] = {
      // what a stock client answers to our opening: nothing more to say
      {"opening agreed", true,
       kDo + kEcho + kDo + kSga + kWill + kSga + kDo + kBin + kWill + kBin, "",
       true, true},
      {"opening agreed, then asked again", true,
       kDo + kEcho + kDo + kEcho + kWill + kBin + kWill + kBin, "", true,
       false},
      // a client in character mode asks for what we take before we offer
      {"caller asks echo and go-ahead", false, kDo + kEcho + kDo + kSga,
       kWill + kEcho + kWill + kSga, false, false},
      {"caller offers go-ahead", false, kWill + kSga, kDo + kSga, false, false},
      {"caller offers binary", false, kWill + kBin, kDo + kBin, true, false},
      {"caller asks binary", false, kDo + kBin, kWill + kBin, false, true},
      {"asked twice, answered once", false, kDo + kBin + kDo + kBin,
       kWill + kBin, false, true},
      {"refused opening: no answer", true,
       kDont + kEcho + kWont + kSga + kDont + kBin + kWont + kBin, "", false,
       false},
      {"binary on, then off", false, kWill + kBin + kWont + kBin,
       kDo + kBin + kDont + kBin, false, false},
      // the rest: refused once each, whatever the caller says after
      {"caller's echo refused once", false, kWill + kEcho + kWill + kEcho,
       kDont + kEcho, false, false},
      {"others refused once each", false,
       kWill + kTtype + kWill + kNaws + kDo + kLinemode + kWill + kTtype +
           kWill + kNaws + kDo + kLinemode + kWill + kLinemode,
       kDont + kTtype + kDont + kNaws + kWont + kLinemode + kDont + kLinemode,
       false, false},
      {"refusing what is off: no answer", false,
       kWont + kTtype + kDont + kNaws + kDont + kBin, "", false, false},
      {"option 255 refused once", false, kWill + kIac + kWill + kIac,
       kDont + kIac, false, false},
  };
  for (const Row& row : rows) {
    TelnetCodec codec;
    if (row.Opened) TelnetOpen(codec);
    // Drops the opening's own bytes, so only answers are compared; what the opening asked for
    // stays in the codec.
    codec.Replies.clear();
    // This call must come first, as it is what fills Replies and sets the options checked below.
    EXPECT_EQ("", Decode(codec, row.Input, 1)) << row.What;
    EXPECT_EQ(row.Replies, codec.Replies) << row.What;
    EXPECT_EQ(row.PeerBinary, TelnetPeerBinary(codec)) << row.What;
    EXPECT_EQ(row.OurBinary, TelnetOurBinary(codec)) << row.What;
  }
}

TEST(TelnetTest, EncodeDoublesEvery0xFF) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xff", "\xff\xff"},
      {"a\xff\xff"
       "b",
       "a\xff\xff\xff\xff"
       "b"},
  };
  for (const auto& [input, encoded] : rows) {
    // Starts non-empty to show that encoding appends and leaves earlier output alone.
    std::string out = "x";
    TelnetEncode(input.data(), input.size(), out);
    EXPECT_EQ("x" + encoded, out);
  }
}

}  // namespace
}  // namespace vizave
