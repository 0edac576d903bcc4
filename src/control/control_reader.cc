// control_reader.cc - the Modem, Log, Uploads and Downloads sections.
//
// Each section is its keyword and the items after it: five hexadecimal
// Modem values (low 16 bits kept, on one line or several), then one path
// each, taken as it stands (an empty path stays empty).
#include "control/control_reader.h"

#include "control/keyword_search.h"

namespace {

constexpr unsigned kModemBase = 16;

std::uint16_t ReadHexValue(TextFile& control) {
  FixedString item;
  ReadItem(control, item);
  Caps(item);
  return std::uint16_t(TextToUnsigned(View(item), kModemBase) & 0xFFFF);
}

}  // namespace

ModemSettings ReadModemSettings(TextFile& control) {
  FindKeyword(control, "Modem");
  ModemSettings modem;
  modem.Port = ReadHexValue(control);
  modem.LineRate = ReadHexValue(control);
  modem.Third = ReadHexValue(control);
  modem.Fourth = ReadHexValue(control);
  modem.LinkRate = ReadHexValue(control);
  return modem;
}

FixedString ReadLogPath(TextFile& control, const DriveMap& drives) {
  FindKeyword(control, "Log");
  return ReadPathItem(control, "Log", drives);
}

TransferDirectories ReadTransferDirectories(TextFile& control,
                                            const DriveMap& drives) {
  TransferDirectories directories;
  FindKeyword(control, "Uploads");
  directories.Upload = ReadPathItem(control, "Uploads", drives);
  FindKeyword(control, "Downloads");
  directories.Download = ReadPathItem(control, "Downloads", drives);
  return directories;
}
