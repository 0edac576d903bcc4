// line_rate.h - the rate the serial port is programmed at.
#pragma once

#include "control/modem_settings.h"

/// Replaces modem.LineRate by the rate the line of modem.Port runs at.
void MeasureLineRate(ModemSettings& modem);
