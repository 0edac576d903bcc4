// control_reader.cc - stand-in until the control readers land.
#include "control/control_reader.h"

ModemSettings ReadModemSettings(TextFile&) { return {1, 0, 0, 0, 0}; }
FixedString ReadLogPath(TextFile&) { return MakeFixed(""); }
TransferDirectories ReadTransferDirectories(TextFile&) {
  return {MakeFixed(""), MakeFixed("")};
}
FixedString WriteSendList(TextFile&, const FixedString&) {
  return MakeFixed("");
}
