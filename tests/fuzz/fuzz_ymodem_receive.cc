// fuzz_ymodem_receive.cc - the YMODEM receiver under a sender the input
// scripts: headers, data blocks, EOT, CAN, noise, silence, damaged and cut
// blocks, in any order and any number.
//
// The data block numbered n always carries the same bytes (Pattern(n)), so
// a sink that is handed blocks in order, each once, sees exactly the
// pattern of 1, 2, 3... in its writes: any other write is a block taken
// twice, out of order or damaged. Damage is at most three flipped bits in
// a block (CRC-16 catches every such error; under the checksum, one), and
// a cut block is followed by a quiet line, so no two frames mix and no
// check can pass by chance.
// Also checked: never more than an announced size, Begin/Write/End in
// their order with End once, events that agree with the sink, and answers
// of bounded size whatever comes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "machine_rig.h"
#include "protocol/ymodem_block.h"
#include "protocol/ymodem_receive.h"

namespace {

using vizave::YmodemCheck;

std::uint8_t Pattern(std::uint8_t number, std::size_t at) {
  return static_cast<std::uint8_t>(std::size_t{number} * 37 + at * 11 +
                                   (at >> 7));
}

// The data of block `number`, made once.
const std::uint8_t* PatternOf(std::uint8_t number) {
  static std::uint8_t made[256][vizave::kLongBlock];
  static bool done[256] = {};
  if (!done[number]) {
    for (std::size_t i = 0; i < vizave::kLongBlock; ++i) {
      made[number][i] = Pattern(number, i);
    }
    done[number] = true;
  }
  return made[number];
}

struct CheckingSink : vizave::FileSink {
  bool Open = false;
  bool Done = false;  // the machine has ended: no calls after that
  std::uint64_t Announced = vizave::kUnknownSize;
  std::uint64_t Stored = 0;
  std::size_t Writes = 0;

  bool Begin(const vizave::IncomingFile& file) override {
    if (Open || Done) fuzz::Broken("Begin while a file is open or after end");
    if (file.Name.empty() || file.Name.find('\0') != std::string::npos) {
      fuzz::Broken("an empty name or one with a NUL", file.Name);
    }
    Announced = file.Bytes;
    Stored = 0;
    Writes = 0;
    Open = file.Name[0] != '!';  // names starting with '!' are refused
    return Open;
  }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    if (!Open) fuzz::Broken("Write with no file open");
    if (size == 0 || size > vizave::kLongBlock) fuzz::Broken("odd write size");
    ++Writes;
    const std::uint8_t number = static_cast<std::uint8_t>(Writes);
    if (std::memcmp(data, PatternOf(number), size) != 0) {
      fuzz::Broken("a write that is not the next block's data");
    }
    Stored += size;
    if (Announced != vizave::kUnknownSize && Stored > Announced) {
      fuzz::Broken("more bytes stored than announced");
    }
    return Stored < 200000;  // a full disk, now and then
  }
  bool End(bool complete) override {
    if (!Open) fuzz::Broken("End with no file open");
    if (complete && Announced != vizave::kUnknownSize && Stored != Announced) {
      fuzz::Broken("complete with fewer bytes than announced");
    }
    Open = false;
    return true;
  }
};

struct Script {
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t At = 0;
  std::uint8_t Next() { return At < Size ? Data[At++] : 0; }
  bool Done() const { return At >= Size; }
};

// The shared bench's rig, with the target's checks on every answer, event
// and timer.
struct Rig {
  CheckingSink Sink;
  test::MachineRig<vizave::YmodemReceiver> Bench;
  vizave::YmodemReceiver& R = Bench.Machine;
  std::uint64_t OfferedBytes = vizave::kUnknownSize;

  void Feed(std::string_view bytes) {
    // At most an answer and a request per byte in, or one cancel.
    if (Bench.In(bytes).size() > 2 * bytes.size() + 2 * vizave::kCancelBytes) {
      fuzz::Broken("answers out of proportion to the input");
    }
    Drain();
  }
  void Wait(std::int64_t millis) {
    if (Bench.TickAt(Bench.Now + millis).size() >
        2 * vizave::kCancelBytes + 2) {
      fuzz::Broken("a timer that answers too much");
    }
    Drain();
  }
  void Drain() {
    Bench.Take();
    for (const vizave::FileEvent& e : R.Io.Events) {
      if (e.Kind == vizave::EventKind::Offered) OfferedBytes = e.Bytes;
      if ((e.Kind == vizave::EventKind::Progress ||
           e.Kind == vizave::EventKind::Ended) &&
          e.Bytes != Sink.Stored) {
        fuzz::Broken("an event that disagrees with the sink");
      }
      if (e.Kind == vizave::EventKind::Ended &&
          e.End == vizave::FileEnd::Delivered &&
          OfferedBytes != vizave::kUnknownSize && e.Bytes != OfferedBytes) {
        fuzz::Broken("delivered with a size other than announced");
      }
    }
    R.Io.Events.clear();
    if (Sink.Open && R.Io.FileOffset != Sink.Stored) {
      fuzz::Broken("FileOffset is not the bytes stored");
    }
    if (R.Io.End != vizave::SessionEnd::Running) {
      if (Sink.Open) fuzz::Broken("the session ended with a file open");
      Sink.Done = true;
    }
  }
  std::string Header(const std::string& fields) const {
    std::string out;
    const std::size_t blockSize = fields.size() < vizave::kShortBlock
                                      ? vizave::kShortBlock
                                      : vizave::kLongBlock;
    vizave::AppendYmodemBlock(
        out, 0, reinterpret_cast<const std::uint8_t*>(fields.data()),
        fields.size(), blockSize, 0, R.Check);
    return out;
  }
  // A good frame of block `number`. Every one there can be is the same in
  // every run, so each is made once and kept: making them was most of
  // what a run cost.
  const std::string& Block(std::uint8_t number, bool big) const {
    static std::string made[2][2][256];
    const bool checksum = R.Check == YmodemCheck::Checksum;
    std::string& out = made[checksum][big][number];
    if (out.empty()) {
      const std::size_t size = big ? vizave::kLongBlock : vizave::kShortBlock;
      vizave::AppendYmodemBlock(out, number, PatternOf(number), size, size, 0,
                                R.Check);
    }
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Script script{data, size};
  Rig rig;
  vizave::InitYmodemReceiver(rig.R, &rig.Sink);
  vizave::Start(rig.R, rig.Bench.Now);
  rig.Drain();
  for (int op = 0; op < 400 && !script.Done(); ++op) {
    const std::uint8_t code = script.Next();
    switch (code % 9) {
      case 0: {  // block 0 for a file, or the empty one that ends the batch
        std::string fields;
        if (code & 0x40) {
          rig.Feed(rig.Header(fields));
          break;
        }
        const std::size_t nameSize = 1 + script.Next() % 200;
        for (std::size_t i = 0; i < nameSize; ++i) {
          const std::uint8_t c = script.Next();
          fields.push_back(static_cast<char>(c == 0 ? 'n' : c));
        }
        fields.push_back('\0');
        if (code & 0x10) {
          const unsigned bytes = script.Next() * 256u + script.Next();
          fields += std::to_string(bytes * (code & 0x20 ? 1u : 7u));
        }
        rig.Feed(rig.Header(fields));
        break;
      }
      case 1:  // a good data block, whole or in two reads
      case 2: {
        const std::string_view frame = rig.Block(script.Next(), code & 0x10);
        if (code % 9 == 1) {
          rig.Feed(frame);
        } else {
          const std::size_t cut = 1 + script.Next() * frame.size() / 257;
          rig.Feed(frame.substr(0, cut));
          rig.Feed(frame.substr(cut));
        }
        break;
      }
      case 3: {  // a block with up to three bits flipped after its number
        std::string frame = rig.Block(script.Next(), code & 0x10);
        // The arithmetic checksum misses two flips that cancel in the sum
        // (a bit set here, the same bit cleared there): a receiver that
        // fell back to it is given only damage it can see, one flip.
        const int flips =
            rig.R.Check == YmodemCheck::Checksum ? 1 : 1 + (code >> 5) % 3;
        for (int i = 0; i < flips; ++i) {
          const std::size_t at =
              3 + (script.Next() * 256u + script.Next()) % (frame.size() - 3);
          frame[at] = static_cast<char>(frame[at] ^ (1 << (script.Next() % 8)));
        }
        rig.Feed(frame);
        break;
      }
      case 4: {  // a block cut short, then a quiet line
        const std::string_view frame = rig.Block(script.Next(), code & 0x10);
        rig.Feed(frame.substr(0, script.Next() * frame.size() / 256));
        rig.Wait(vizave::kYmodemQuietMillis);
        break;
      }
      case 5:  // one to three EOT or CAN bytes
      case 6: {
        const std::uint8_t control =
            code % 9 == 5 ? vizave::kEot : vizave::kCan;
        rig.Feed(std::string(1 + code / 9 % 3, static_cast<char>(control)));
        break;
      }
      case 7: {  // noise that starts no frame
        std::string noise;
        const std::size_t n = 1 + script.Next() % 16;
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint8_t c = script.Next();
          noise.push_back(static_cast<char>(
              c == vizave::kSoh || c == vizave::kStx ? c | 0x40 : c));
        }
        rig.Feed(noise);
        break;
      }
      case 8:  // time passes
        rig.Wait(std::int64_t{script.Next()} * 97);
        break;
    }
  }
  // However it went, the machine ends within its bounds when left alone.
  for (int i = 0; i < 100 && rig.R.Io.End == vizave::SessionEnd::Running; ++i) {
    rig.Wait(vizave::kYmodemBlockWaitMillis);
  }
  if (rig.R.Io.End == vizave::SessionEnd::Running) {
    fuzz::Broken("a receiver left alone that never ends");
  }
  return 0;
}
