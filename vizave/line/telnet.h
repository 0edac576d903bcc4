// telnet.h - the telnet layer of a line that carries a telnet connection.
//
// Where a caller comes in by telnet through a bridge that does not speak
// it (a raw socat or ser2net, or the socket itself as the line), its
// terminal doubles every data byte 0xFF as IAC IAC, mixes in commands and
// option negotiation, and expects the same of us. The codec takes all of
// that out of what comes from the line (split across reads as it may be),
// doubles our 0xFF bytes, and negotiates as a BBS's telnet server does: it
// offers ECHO and SUPPRESS-GO-AHEAD from our side, which puts a stock
// telnet client into character mode (no local echo, no lines held back),
// asks for SUPPRESS-GO-AHEAD from the caller's, and BINARY both ways so
// the session is 8-bit clean; it agrees to those when the caller asks and
// refuses every other option, once each. Pure: bytes in, bytes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vizave {

/// The telnet bytes the codec knows by name (RFC 854, RFC 856).
constexpr std::uint8_t kTelnetIac = 255;
constexpr std::uint8_t kTelnetDont = 254;
constexpr std::uint8_t kTelnetDo = 253;
constexpr std::uint8_t kTelnetWont = 252;
constexpr std::uint8_t kTelnetWill = 251;
constexpr std::uint8_t kTelnetSb = 250;
constexpr std::uint8_t kTelnetSe = 240;
constexpr std::uint8_t kTelnetBinary = 0;
constexpr std::uint8_t kTelnetEcho = 1;
constexpr std::uint8_t kTelnetSga = 3;  ///< SUPPRESS-GO-AHEAD (RFC 858)

enum class TelnetState {
  Data,    ///< plain data
  Iac,     ///< after IAC
  Option,  ///< after IAC and a verb (WILL, WONT, DO, DONT)
  Sub,     ///< inside IAC SB ... IAC SE
  SubIac,  ///< IAC inside a subnegotiation
  Cr,      ///< after CR from a caller not sending binary
};

/// Where one side of an option we take stands (RFC 1143 without its
/// queue: we never ask to turn one off).
enum class TelnetOption : std::uint8_t {
  No,       ///< off
  Yes,      ///< on
  WantYes,  ///< we asked for it and wait for the answer
};

/// The options we take (BINARY, ECHO, SUPPRESS-GO-AHEAD) are numbered
/// below this.
constexpr std::size_t kTelnetKnown = 4;

struct TelnetCodec {
  TelnetState State = TelnetState::Data;
  std::uint8_t Verb = 0;  ///< the verb of an option being read
  /// Options on our side (we send binary, we echo, we suppress go-ahead),
  /// by number: BINARY, ECHO, SUPPRESS-GO-AHEAD.
  TelnetOption Us[kTelnetKnown] = {};
  /// Options on the caller's side: BINARY, SUPPRESS-GO-AHEAD.
  TelnetOption Him[kTelnetKnown] = {};
  /// The options already refused, each way: each is refused once.
  std::uint64_t RefusedUs[4] = {};
  std::uint64_t RefusedHim[4] = {};
  std::string Replies;  ///< negotiation to send, for the pump
};

/// True when the caller sends binary (BINARY on its side).
bool TelnetPeerBinary(const TelnetCodec& codec);

/// True when we send binary (BINARY on our side).
bool TelnetOurBinary(const TelnetCodec& codec);

/// Our opening, appended to codec.Replies: WILL ECHO, WILL
/// SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY.
void TelnetOpen(TelnetCodec& codec);

/// Takes the telnet layer out of `size` bytes from the line, in place:
/// returns how many data bytes are left at the front of `data`. Answers
/// to the caller's negotiation are appended to codec.Replies.
std::size_t TelnetDecode(TelnetCodec& codec, std::uint8_t* data,
                         std::size_t size);

/// Appends `size` bytes of ours to `out` with every 0xFF doubled.
void TelnetEncode(const char* data, std::size_t size, std::string& out);

}  // namespace vizave
