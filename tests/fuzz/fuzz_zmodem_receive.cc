// fuzz_zmodem_receive.cc - the ZMODEM receiver fed any bytes, in pieces,
// with time passing between them, into a sink that checks its contract.
//
// The first byte sets the sink's answers (decline, failing writes or
// ends) and whether each piece comes in one read or byte by byte. The
// sink is only written between a Begin it took and its End, never ends a
// file twice, and holds exactly the bytes the machine says it stored; the
// events agree with it (Progress and Ended at the stored length, one Ended
// per Offered at most), the reader stays within its bound and the answers
// to each piece stay small.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "protocol/zmodem_receive.h"

namespace {

struct CheckingSink : vizave::FileSink {
  bool Refuse = false;
  bool FailWrite = false;
  bool FailEnd = false;
  bool Open = false;
  std::uint64_t Written = 0;
  std::size_t Begun = 0;
  /// For each file offered (in arrival order, refused ones too), the
  /// lengths it has had: a progress event names one of them, though the
  /// check runs after a read in which later files may have begun.
  std::vector<std::vector<std::uint64_t>> Lengths;
  /// For each file offered, its length when it ended (0 when refused).
  std::vector<std::uint64_t> EndedAt;
  bool Begin(const vizave::IncomingFile& file) override {
    if (Open) fuzz::Broken("Begin with a file open");
    Lengths.push_back({0});
    EndedAt.push_back(0);
    if (file.Name.find('\0') != std::string::npos) {
      fuzz::Broken("a name with a NUL");
    }
    if (Refuse) return false;
    Open = true;
    Written = 0;
    ++Begun;
    return true;
  }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    (void)data;
    if (!Open) fuzz::Broken("Write with no file open");
    if (size == 0 || size > vizave::kZMaxData) fuzz::Broken("a bad write size");
    if (FailWrite) return false;
    Written += size;
    Lengths.back().push_back(Written);
    return true;
  }
  bool End(bool complete) override {
    (void)complete;
    if (!Open) fuzz::Broken("End with no file open");
    Open = false;
    EndedAt.back() = Written;
    return !FailEnd;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  CheckingSink sink;
  sink.Refuse = (data[0] & 1) != 0;
  sink.FailWrite = (data[0] & 2) != 0;
  sink.FailEnd = (data[0] & 4) != 0;
  // Each piece in one read, as the pump hands them over, or byte by byte.
  const bool wholePieces = (data[0] & 8) != 0;
  vizave::ZmodemReceiver receiver;
  vizave::InitZmodemReceiver(receiver, &sink);
  std::int64_t now = 1000;
  vizave::Start(receiver, now);

  std::size_t offered = 0;
  std::size_t ended = 0;
  // After every read: the events so far agree with the sink.
  auto check = [&] {
    for (const vizave::FileEvent& event : receiver.Io.Events) {
      if (event.Kind == vizave::EventKind::Offered) ++offered;
      const bool refused = event.End == vizave::FileEnd::Refused;
      if (event.Kind == vizave::EventKind::Ended) {
        ++ended;
        if (event.Index >= sink.EndedAt.size() ||
            event.Bytes != (refused ? 0 : sink.EndedAt[event.Index])) {
          fuzz::Broken("a file ended at another length than stored");
        }
      }
      if (event.Kind == vizave::EventKind::Progress) {
        const bool known = event.Index < sink.Lengths.size();
        const std::vector<std::uint64_t>* lengths =
            known ? &sink.Lengths[event.Index] : nullptr;
        if (!known || std::find(lengths->begin(), lengths->end(),
                                event.Bytes) == lengths->end()) {
          fuzz::Broken("progress that is not what was stored");
        }
      }
    }
    receiver.Io.Events.clear();
    if (ended > offered || offered > ended + 1) {
      fuzz::Broken("files ended that were never offered, or left open");
    }
    if (sink.Open && receiver.Io.FileOffset != sink.Written) {
      fuzz::Broken("the machine's length is not the sink's");
    }
    if (receiver.Reader.Data.capacity() > 2 * vizave::kZMaxData + 64) {
      fuzz::Broken("the reader holds too much");
    }
  };
  std::size_t at = 1;
  while (at < size && receiver.Io.End == vizave::SessionEnd::Running) {
    // A piece of 1 to 64 bytes, then up to 16.5 s of silence.
    const std::size_t piece =
        std::min<std::size_t>(size - at - 1, 1 + data[at] % 64);
    const std::int64_t pause = std::int64_t(data[at] >> 6) * 5500;
    ++at;
    if (wholePieces) {
      vizave::Input(receiver, data + at, piece, now);
      check();
    } else {
      for (std::size_t i = 0; i < piece; ++i) {
        vizave::Input(receiver, data + at + i, 1, now);
        check();
      }
    }
    at += piece;
    now += pause;
    vizave::Tick(receiver, now);
    check();
    if (receiver.Io.Out.size() > 64 * (piece + 4)) {
      fuzz::Broken("answers out of all proportion to the input");
    }
    receiver.Io.Out.clear();
  }
  if (receiver.Io.End != vizave::SessionEnd::Running && sink.Open) {
    fuzz::Broken("the session ended with a file left open");
  }
  return 0;
}
