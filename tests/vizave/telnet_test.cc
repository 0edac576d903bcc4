// telnet_test.cc - the telnet layer: data through it, commands out of it,
// and the answers it gives.
#include "line/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace vizave {
namespace {

const std::string kIac = "\xff";

// Decodes `input` fed in pieces of `piece` bytes; returns the data.
std::string Decode(TelnetCodec& codec, const std::string& input,
                   std::size_t piece) {
  std::string data;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    std::string chunk = input.substr(at, piece);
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
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
      TelnetCodec codec;
      codec.PeerBinary = true;
      EXPECT_EQ(row.Data, Decode(codec, row.Input, piece))
          << row.What << ", in pieces of " << piece;
    }
  }
}

TEST(TelnetTest, CrNulIsCrOnlyOutsideBinary) {
  TelnetCodec text;
  EXPECT_EQ(std::string("a\rb\r\nc\r", 7),
            Decode(text, std::string("a\r\0b\r\nc\r\0", 9), 1));
  TelnetCodec binary;
  binary.PeerBinary = true;
  EXPECT_EQ(std::string("a\r\0b", 4),
            Decode(binary, std::string("a\r\0b", 4), 1));
}

TEST(TelnetTest, BinaryAgreedOtherOptionsRefusedNoLoops) {
  struct Row {
    const char* What;
    std::string Input;
    std::string Replies;
    bool PeerBinary;
    bool OurBinary;
  };
  const std::string will = kIac + "\xfb", wont = kIac + "\xfc",
                    doo = kIac + "\xfd", dont = kIac + "\xfe";
  const std::string bin("\x00", 1);
  const Row rows[] = {
      {"caller offers binary", will + bin, doo + bin, true, false},
      {"caller asks binary", doo + bin, will + bin, false, true},
      {"asked twice, answered once", doo + bin + doo + bin, will + bin, false,
       true},
      {"echo refused", will + "\x01", dont + "\x01", false, false},
      {"suppress go-ahead refused", doo + "\x03", wont + "\x03", false, false},
      {"refusing what is off: no answer", wont + "\x01" + dont + bin, "", false,
       false},
      {"binary on, then off", will + bin + wont + bin, doo + bin + dont + bin,
       false, false},
  };
  for (const Row& row : rows) {
    TelnetCodec codec;
    EXPECT_EQ("", Decode(codec, row.Input, 1)) << row.What;
    EXPECT_EQ(row.Replies, codec.Replies) << row.What;
    EXPECT_EQ(row.PeerBinary, codec.PeerBinary) << row.What;
    EXPECT_EQ(row.OurBinary, codec.OurBinary) << row.What;
  }
}

TEST(TelnetTest, OurOfferIsNotAnsweredAgain) {
  TelnetCodec codec;
  TelnetOpen(codec);
  EXPECT_EQ(kIac + "\xfb" + std::string("\x00", 1) + kIac + "\xfd" +
                std::string("\x00", 1),
            codec.Replies);
  codec.Replies.clear();
  // The caller agrees to both: nothing more to say.
  Decode(codec,
         kIac + "\xfd" + std::string("\x00", 1) + kIac + "\xfb" +
             std::string("\x00", 1),
         1);
  EXPECT_EQ("", codec.Replies);
  EXPECT_TRUE(codec.PeerBinary);
  EXPECT_TRUE(codec.OurBinary);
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
    std::string out = "x";
    TelnetEncode(input.data(), input.size(), out);
    EXPECT_EQ("x" + encoded, out);
  }
}

}  // namespace
}  // namespace vizave
