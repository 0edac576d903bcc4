// transfer_status.cc - the table of status letters.
//
// X, L and E are transfers that did not finish; every other letter,
// known or not, is one that did.
#include "report/transfer_status.h"

#include "common/transfer_log_layout.h"

namespace {

// The activity line of an upload with status X leaves the file's name
// out.
constexpr TransferStatus kStatuses[] = {
    {" (aborted)", kStatusFailed, false, true},
    {" (aborted)", kStatusAborted, false, false},
    {" (CD low)", kStatusCarrierLost, false, true},
    {" (leech)", kStatusLeech, true, true},
    {" (rec'd)", kStatusReceived, true, true},
    {" (sent)", kStatusSent, true, true},
};

}  // namespace

TransferStatus StatusOf(char letter) {
  for (const TransferStatus& status : kStatuses) {
    if (status.Letter == letter) return status;
  }
  return {{}, letter, true, true};
}
