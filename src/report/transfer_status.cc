// transfer_status.cc - the table of status letters.
//
// X, L and E are transfers that did not finish; every other letter,
// known or not, is one that did.
#include "report/transfer_status.h"

namespace {

// The activity line of an upload with status X leaves the file's name
// out.
constexpr TransferStatus kStatuses[] = {
    {" (aborted)", 'E', false, true}, {" (aborted)", 'X', false, false},
    {" (CD low)", 'L', false, true},  {" (leech)", 'Q', true, true},
    {" (rec'd)", 'R', true, true},    {" (sent)", 'S', true, true},
};

}  // namespace

TransferStatus StatusOf(char letter) {
  for (const TransferStatus& status : kStatuses) {
    if (status.Letter == letter) return status;
  }
  return {{}, letter, true, true};
}
