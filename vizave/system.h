// system.h - the engine's one door to the system.
//
// The engine calls the system only through the driver's table of system
// calls (SystemCalls of src/platform/system_calls.h), so that fault tests
// can replace an entry: a short write or EIO on the line, ENOSPC while an
// upload is stored, a failed rename of the log. This header brings the
// table and the system's types and constants the engine names (open's
// flags, poll's events, the terminal's ioctls, flock's operations); no
// other file of vizave/ includes a system header.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/system_calls.h"
