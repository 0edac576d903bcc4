// modem_settings.h - the serial line's values from OPUS's control file.
#pragma once

#include <cstdint>

/// The five values after the control file's Modem keyword, in file order.
struct ModemSettings {
  std::uint16_t Port;      ///< serial port number (1 or 2)
  std::uint32_t LineRate;  ///< bits per second; replaced by the measured rate,
                           ///< which may exceed 16 bits
  std::uint16_t Third;     ///< kept, not used
  std::uint16_t Fourth;    ///< kept, not used
  std::uint16_t LinkRate;  ///< the caller's link rate
};
