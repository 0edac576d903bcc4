// telnet.h - the telnet layer of a line that carries a telnet connection.
//
// Where a caller comes in by telnet through a bridge that does not speak
// it (a raw socat or ser2net, or the socket itself as the line), its
// terminal doubles every data byte 0xFF as IAC IAC, mixes in commands and
// option negotiation, and expects the same of us. The codec takes all of
// that out of what comes from the line (split across reads as it may be),
// doubles our 0xFF bytes, agrees to BINARY both ways so the session is
// 8-bit clean, and refuses every other option. Pure: bytes in, bytes out.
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

enum class TelnetState {
  Data,    ///< plain data
  Iac,     ///< after IAC
  Option,  ///< after IAC and a verb (WILL, WONT, DO, DONT)
  Sub,     ///< inside IAC SB ... IAC SE
  SubIac,  ///< IAC inside a subnegotiation
  Cr,      ///< after CR from a caller not sending binary
};

struct TelnetCodec {
  TelnetState State = TelnetState::Data;
  std::uint8_t Verb = 0;     ///< the verb of an option being read
  bool PeerBinary = false;   ///< the caller sends binary (it said WILL)
  bool OurBinary = false;    ///< we send binary (the caller said DO)
  bool AskedPeer = false;    ///< we sent DO BINARY and wait for an answer
  bool OfferedOurs = false;  ///< we sent WILL BINARY and wait
  std::string Replies;       ///< negotiation to send, for the pump
};

/// Our opening: WILL BINARY and DO BINARY, appended to codec.Replies.
void TelnetOpen(TelnetCodec& codec);

/// Takes the telnet layer out of `size` bytes from the line, in place:
/// returns how many data bytes are left at the front of `data`. Answers
/// to the caller's negotiation are appended to codec.Replies.
std::size_t TelnetDecode(TelnetCodec& codec, std::uint8_t* data,
                         std::size_t size);

/// Appends `size` bytes of ours to `out` with every 0xFF doubled.
void TelnetEncode(const char* data, std::size_t size, std::string& out);

}  // namespace vizave
