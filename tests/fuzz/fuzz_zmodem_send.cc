// fuzz_zmodem_send.cc - the ZMODEM sender fed any answers, in pieces, with
// time passing and the line taking data between them.
//
// The first byte sets the files' sizes and which one cannot be opened;
// each piece's first byte its length, the room the line has for the
// sender's output (512 to 4096 bytes) and the time that passes. The
// sender reads only inside the file it has open, ends each file once (and
// only one it offered, or could not open), closes what it opened, keeps
// its output to each call within bounds and never calls a file Delivered
// before it has handed out all of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "memory_files.h"
#include "protocol/zmodem_send.h"

namespace {

constexpr std::size_t kMaxRead = 16384;

struct CheckingSource : vizave::FileSource {
  std::vector<std::uint64_t> Sizes;
  std::size_t FailOpen = 99;
  bool IsOpen = false;
  std::size_t Index = 0;
  std::vector<vizave::OutgoingFile> Files;
  std::size_t Given = 0;
  bool Next(vizave::OutgoingFile& file) override {
    if (IsOpen) fuzz::Broken("Next with a file open");
    return test::NextListed(Files, Given, file);
  }
  vizave::BatchCount Count() const override { return test::CountListed(Files); }
  bool Open(std::size_t index) override {
    if (IsOpen) fuzz::Broken("Open with a file open");
    if (index + 1 != Given)
      fuzz::Broken("Open of a file Next did not give last");
    if (index == FailOpen) return false;
    IsOpen = true;
    Index = index;
    return true;
  }
  long Read(std::uint64_t offset, std::uint8_t* data,
            std::size_t size) override {
    if (!IsOpen) fuzz::Broken("Read with no file open");
    if (offset >= Sizes[Index]) return 0;
    const std::size_t n =
        std::size_t(std::min<std::uint64_t>(size, Sizes[Index] - offset));
    // Byte k of a file is k * 131, which repeats every 256 bytes: the
    // bytes are copied from a table of them, made once.
    static const std::vector<std::uint8_t> kBytes = [] {
      std::vector<std::uint8_t> bytes(256 + kMaxRead);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131);
      }
      return bytes;
    }();
    for (std::size_t done = 0; done < n;) {
      const std::size_t part = std::min(n - done, kMaxRead);
      std::memcpy(data + done, kBytes.data() + (offset + done) % 256, part);
      done += part;
    }
    return long(n);
  }
  void Close() override {
    if (!IsOpen) fuzz::Broken("Close with no file open");
    IsOpen = false;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 1) return 0;
  CheckingSource source;
  std::vector<vizave::OutgoingFile> files;
  for (int i = 0; i < 3; ++i) {
    // 0 to 3 subpackets and a part of one at the largest block, up to 26
    // at the smallest: every way a file's subpackets end, at a tenth of
    // the bytes larger files took to say the same.
    const std::uint64_t bytes = std::uint64_t(data[0] >> (2 * i) & 3) * 1100;
    source.Sizes.push_back(bytes);
    files.push_back(vizave::OutgoingFile{"f" + std::to_string(i), bytes, 0, 0});
  }
  source.FailOpen = data[0] >> 6;
  vizave::ZmodemSender sender;
  source.Files = files;
  vizave::InitZmodemSender(sender, &source, 1024);
  std::int64_t now = 1000;
  vizave::Start(sender, now);

  std::vector<int> offered(files.size(), 0);
  std::vector<int> ended(files.size(), 0);
  std::size_t at = 1;
  while (at < size && sender.Io.End == vizave::SessionEnd::Running) {
    const std::size_t piece =
        std::min<std::size_t>(size - at - 1, 1 + data[at] % 64);
    const std::int64_t pause = std::int64_t(data[at] >> 6) * 5500;
    const std::size_t room = std::size_t{512} << (data[at] >> 4 & 3);
    ++at;
    vizave::Input(sender, data + at, piece, now);
    at += piece;
    now += pause;
    vizave::Tick(sender, now);
    sender.Io.Out.clear();
    vizave::Produce(sender, room, now);
    if (sender.Io.Out.size() > room + 4096) fuzz::Broken("Produce past room");
    sender.Io.Out.clear();
    for (const vizave::FileEvent& event : sender.Io.Events) {
      if (event.Index >= files.size()) fuzz::Broken("an event for no file");
      if (event.Kind == vizave::EventKind::Offered) ++offered[event.Index];
      if (event.Kind != vizave::EventKind::Ended) continue;
      if (++ended[event.Index] > 1) fuzz::Broken("a file ended twice");
      if (offered[event.Index] == 0 && event.Index != source.FailOpen) {
        fuzz::Broken("a file ended that was never offered");
      }
      if (event.End == vizave::FileEnd::Delivered &&
          event.Bytes != files[event.Index].Bytes) {
        fuzz::Broken("delivered at another length");
      }
    }
    sender.Io.Events.clear();
    if (sender.Reader.Data.capacity() > 0) fuzz::Broken("a sender read data");
  }
  if (sender.Io.End != vizave::SessionEnd::Running && source.IsOpen) {
    fuzz::Broken("the session ended with a file left open");
  }
  return 0;
}
