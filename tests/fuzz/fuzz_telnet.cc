// fuzz_telnet.cc - the telnet layer on any bytes from the line, cut into
// reads anywhere, and our bytes through it and back.
//
// The first byte seeds the read sizes (1 to 64 bytes) and whether we open
// with our own negotiation. Checked: the data taken out is the same
// whether the bytes come in one read or in many, and so are the answers;
// no read gives more data than it had bytes; the answers are whole
// commands (IAC, a verb, an option), at most one for each command that
// came in. Then the input as our data: encoded, every 0xFF is doubled and
// nothing else added, and a caller in binary mode decodes it back exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "line/telnet.h"

namespace {

struct Decoded {
  std::string Data;
  std::string Replies;
};

// Decodes `input` in reads of the sizes `seed` picks (0: all at once).
Decoded Decode(const std::uint8_t* input, std::size_t size, bool open,
               std::uint32_t seed) {
  vizave::TelnetCodec codec;
  if (open) vizave::TelnetOpen(codec);
  Decoded out;
  std::vector<std::uint8_t> buffer(input, input + size);
  std::size_t at = 0;
  while (at < size) {
    std::size_t read = size - at;
    if (seed != 0) {
      seed = seed * 1103515245u + 12345u;
      read = std::min<std::size_t>(read, 1 + (seed >> 16) % 64);
    }
    const std::size_t kept =
        vizave::TelnetDecode(codec, buffer.data() + at, read);
    if (kept > read) fuzz::Broken("a read gave more data than it had bytes");
    out.Data.append(reinterpret_cast<const char*>(buffer.data() + at), kept);
    at += read;
  }
  out.Replies = codec.Replies;
  return out;
}

void CheckReplies(const std::string& replies, std::size_t bytesIn) {
  if (replies.size() % 3 != 0) fuzz::Broken("an answer that is not whole");
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    const auto iac = static_cast<std::uint8_t>(replies[i]);
    const auto verb = static_cast<std::uint8_t>(replies[i + 1]);
    if (iac != vizave::kTelnetIac || verb < vizave::kTelnetWill ||
        verb > vizave::kTelnetDont) {
      fuzz::Broken("an answer that is no option command");
    }
  }
  // Our opening is five commands; each command in gets one answer at most.
  if (replies.size() > 15 + bytesIn) fuzz::Broken("answers out of proportion");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  const bool open = (data[0] & 0x80) != 0;
  const std::uint32_t seed = 1u + data[0];
  const std::uint8_t* line = data + 1;
  const std::size_t bytes = size - 1;

  const Decoded whole = Decode(line, bytes, open, 0);
  const Decoded pieces = Decode(line, bytes, open, seed);
  if (whole.Data != pieces.Data || whole.Replies != pieces.Replies) {
    fuzz::Broken("the reads' cuts change what is decoded");
  }
  if (whole.Data.size() > bytes) fuzz::Broken("more data than bytes in");
  CheckReplies(whole.Replies, bytes);

  std::string encoded;
  vizave::TelnetEncode(reinterpret_cast<const char*>(line), bytes, encoded);
  std::size_t doubled = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    if (line[i] == vizave::kTelnetIac) ++doubled;
  }
  if (encoded.size() != bytes + doubled) {
    fuzz::Broken("the encoding adds more than the doubled 0xFF");
  }
  vizave::TelnetCodec far;
  far.Him[vizave::kTelnetBinary] = vizave::TelnetOption::Yes;
  std::vector<std::uint8_t> back(encoded.begin(), encoded.end());
  const std::size_t kept = vizave::TelnetDecode(far, back.data(), back.size());
  if (kept != bytes ||
      (bytes > 0 && std::memcmp(back.data(), line, bytes) != 0)) {
    fuzz::Broken("our data does not decode back as it was");
  }
  if (!far.Replies.empty()) fuzz::Broken("our data read as negotiation");
  return 0;
}
