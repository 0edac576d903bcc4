// display_lines.h - the text of each line of the transfer display.
//
// Pure: from the view, the time and the screen's width, one line without
// its CR or erase sequence (display_frame.h places them), at most
// width - 1 columns. Three kinds:
//
//   file 1/2  big.zip  524288/1000000 bytes  38400 cps  0:12 left
//   file 1/2  big.zip  1000000 bytes  complete in 0:26, 38461 cps
//   2 files, 1 complete, 1 refused, 1000000 bytes in 0:26
//
// A receive has no batch size: "file 3". Where the screen is narrow the
// rate goes first, then the time left, then the total, then the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/transfer_view.h"

namespace vizave::display {

/// The words for a reason the session ended: "line dropped", "carrier
/// lost", "idle", "caller cancelled", "cancelled", "protocol failed";
/// empty for None.
std::string StopText(StopReason reason);

/// The in-place line of file `index` while it is offered or moving:
/// bytes shown and size, the rate over the last seconds and the time
/// left at it ("starting" before its data begins).
std::string ProgressLine(const TransferView& view, std::size_t index,
                         std::int64_t nowMillis, int width);

/// The line file `index` leaves once it is over (or the session is):
/// "complete in 0:26, 38461 cps", "refused", "failed",
/// "incomplete: line dropped" (the session's reason), "not sent" for a
/// listed file that never began.
std::string LastLine(const TransferView& view, std::size_t index, int width);

/// The line after the last file: the files, how many ended which way,
/// the bytes moved and the time, and why the session stopped when it did
/// not end as the protocol says.
std::string SummaryLine(const TransferView& view, int width);

/// A notice for the sysop (a machine's Notices), shown safe and cut.
std::string NoticeLine(const std::string& text, int width);

}  // namespace vizave::display
