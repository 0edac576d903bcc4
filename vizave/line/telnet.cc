// telnet.cc - the telnet decoder, encoder and option answers.
//
// Options are answered only when their state changes (RFC 1143's rule in
// its simplest form): BINARY is agreed to both ways, any other option is
// refused once for each time it is asked, and a refusal of something that
// is already off gets no answer, so two ends can never loop.
#include "line/telnet.h"

namespace vizave {
namespace {

void Reply(TelnetCodec& codec, std::uint8_t verb, std::uint8_t option) {
  codec.Replies.push_back(static_cast<char>(kTelnetIac));
  codec.Replies.push_back(static_cast<char>(verb));
  codec.Replies.push_back(static_cast<char>(option));
}

// The caller's WILL, WONT, DO or DONT for `option`.
void Negotiate(TelnetCodec& codec, std::uint8_t verb, std::uint8_t option) {
  const bool binary = option == kTelnetBinary;
  switch (verb) {
    case kTelnetWill:  // the caller will send binary (or something else)
      if (!binary) {
        Reply(codec, kTelnetDont, option);
      } else if (!codec.PeerBinary) {
        codec.PeerBinary = true;
        if (!codec.AskedPeer) Reply(codec, kTelnetDo, option);
      }
      codec.AskedPeer = codec.AskedPeer && !binary;
      break;
    case kTelnetWont:
      if (binary) {
        if (codec.PeerBinary && !codec.AskedPeer)
          Reply(codec, kTelnetDont, option);
        codec.PeerBinary = false;
        codec.AskedPeer = false;
      }
      break;
    case kTelnetDo:  // the caller wants us to send binary
      if (!binary) {
        Reply(codec, kTelnetWont, option);
      } else if (!codec.OurBinary) {
        codec.OurBinary = true;
        if (!codec.OfferedOurs) Reply(codec, kTelnetWill, option);
      }
      codec.OfferedOurs = codec.OfferedOurs && !binary;
      break;
    case kTelnetDont:
      if (binary) {
        if (codec.OurBinary && !codec.OfferedOurs)
          Reply(codec, kTelnetWont, option);
        codec.OurBinary = false;
        codec.OfferedOurs = false;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void TelnetOpen(TelnetCodec& codec) {
  Reply(codec, kTelnetWill, kTelnetBinary);
  Reply(codec, kTelnetDo, kTelnetBinary);
  codec.OfferedOurs = true;
  codec.AskedPeer = true;
}

std::size_t TelnetDecode(TelnetCodec& codec, std::uint8_t* data,
                         std::size_t size) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    switch (codec.State) {
      case TelnetState::Cr:
        codec.State = TelnetState::Data;
        // CR NUL is a bare CR from a caller in the network's text mode.
        if (byte == 0) break;
        [[fallthrough]];
      case TelnetState::Data:
        if (byte == kTelnetIac) {
          codec.State = TelnetState::Iac;
        } else {
          data[kept++] = byte;
          if (byte == '\r' && !codec.PeerBinary) codec.State = TelnetState::Cr;
        }
        break;
      case TelnetState::Iac:
        if (byte == kTelnetIac) {
          data[kept++] = byte;  // IAC IAC: one data byte 0xFF
          codec.State = TelnetState::Data;
        } else if (byte >= kTelnetWill) {
          codec.Verb = byte;
          codec.State = TelnetState::Option;
        } else if (byte == kTelnetSb) {
          codec.State = TelnetState::Sub;
        } else {
          codec.State = TelnetState::Data;  // NOP, GA, AYT ...: dropped
        }
        break;
      case TelnetState::Option:
        Negotiate(codec, codec.Verb, byte);
        codec.State = TelnetState::Data;
        break;
      case TelnetState::Sub:
        if (byte == kTelnetIac) codec.State = TelnetState::SubIac;
        break;
      case TelnetState::SubIac:
        // IAC SE ends it; IAC IAC is a 0xFF inside it.
        codec.State = byte == kTelnetSe ? TelnetState::Data : TelnetState::Sub;
        break;
    }
  }
  return kept;
}

void TelnetEncode(const char* data, std::size_t size, std::string& out) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<std::uint8_t>(data[i]) != kTelnetIac) continue;
    out.append(data + from, i + 1 - from);
    out.push_back(static_cast<char>(kTelnetIac));
    from = i + 1;
  }
  out.append(data + from, size - from);
}

}  // namespace vizave
