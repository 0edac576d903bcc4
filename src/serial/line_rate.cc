// line_rate.cc - stand-in: keeps the control file's rate.
#include "serial/line_rate.h"

void MeasureLineRate(ModemSettings&) {}
