// telnet.cc - the telnet decoder, encoder and option answers.
//
// Options are answered only when their state changes (RFC 1143's rule in
// its simplest form): an option we take is agreed to when the caller asks
// for it while it is off, a request for what is on or was offered gets no
// answer, turning one off is confirmed once; any other option is refused
// the first time it is asked for and never answered again, so no two ends
// can loop, however the caller's end is written.
#include "line/telnet.h"

namespace vizave {
namespace {

void Reply(TelnetCodec& codec, std::uint8_t verb, std::uint8_t option) {
  codec.Replies.push_back(static_cast<char>(kTelnetIac));
  codec.Replies.push_back(static_cast<char>(verb));
  codec.Replies.push_back(static_cast<char>(option));
}

// The options we take on our side, and on the caller's.
bool OursTaken(std::uint8_t option) {
  return option == kTelnetBinary || option == kTelnetEcho ||
         option == kTelnetSga;
}
bool HisTaken(std::uint8_t option) {
  return option == kTelnetBinary || option == kTelnetSga;
}

// Refuses `option` with `verb` unless it was refused before.
void RefuseOnce(TelnetCodec& codec, std::uint64_t (&refused)[4],
                std::uint8_t verb, std::uint8_t option) {
  const std::uint64_t bit = std::uint64_t{1} << (option % 64);
  if ((refused[option / 64] & bit) != 0) return;
  refused[option / 64] |= bit;
  Reply(codec, verb, option);
}

// The caller asks for an option on (`on`) or off; `state` is where it
// stands; `agree` and `confirmOff` are our verbs for each answer.
void Answer(TelnetCodec& codec, TelnetOption& state, bool on,
            std::uint8_t agree, std::uint8_t confirmOff, std::uint8_t option) {
  if (on) {
    if (state == TelnetOption::No) Reply(codec, agree, option);
    state = TelnetOption::Yes;
  } else {
    if (state == TelnetOption::Yes) Reply(codec, confirmOff, option);
    state = TelnetOption::No;  // also the refusal of what we asked for
  }
}

// The caller's WILL, WONT, DO or DONT for `option`.
void Negotiate(TelnetCodec& codec, std::uint8_t verb, std::uint8_t option) {
  switch (verb) {
    case kTelnetWill:  // the caller will do it on its side
    case kTelnetWont:
      if (HisTaken(option)) {
        Answer(codec, codec.Him[option], verb == kTelnetWill, kTelnetDo,
               kTelnetDont, option);
      } else if (verb == kTelnetWill) {
        RefuseOnce(codec, codec.RefusedHim, kTelnetDont, option);
      }
      break;
    case kTelnetDo:  // the caller wants it done on our side
    case kTelnetDont:
      if (OursTaken(option)) {
        Answer(codec, codec.Us[option], verb == kTelnetDo, kTelnetWill,
               kTelnetWont, option);
      } else if (verb == kTelnetDo) {
        RefuseOnce(codec, codec.RefusedUs, kTelnetWont, option);
      }
      break;
    default:
      break;
  }
}

}  // namespace

bool TelnetPeerBinary(const TelnetCodec& codec) {
  return codec.Him[kTelnetBinary] == TelnetOption::Yes;
}

bool TelnetOurBinary(const TelnetCodec& codec) {
  return codec.Us[kTelnetBinary] == TelnetOption::Yes;
}

void TelnetOpen(TelnetCodec& codec) {
  Reply(codec, kTelnetWill, kTelnetEcho);
  Reply(codec, kTelnetWill, kTelnetSga);
  Reply(codec, kTelnetDo, kTelnetSga);
  Reply(codec, kTelnetWill, kTelnetBinary);
  Reply(codec, kTelnetDo, kTelnetBinary);
  codec.Us[kTelnetEcho] = TelnetOption::WantYes;
  codec.Us[kTelnetSga] = TelnetOption::WantYes;
  codec.Us[kTelnetBinary] = TelnetOption::WantYes;
  codec.Him[kTelnetSga] = TelnetOption::WantYes;
  codec.Him[kTelnetBinary] = TelnetOption::WantYes;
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
          if (byte == '\r' && !TelnetPeerBinary(codec))
            codec.State = TelnetState::Cr;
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
