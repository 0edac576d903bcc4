// system.h - the relay's one door to the system.
//
// The relay calls the system only through the table of system calls
// (SystemCalls of src/platform/system_calls.h), as the driver and the
// engine do; this header brings that table and the system's types and
// constants the relay names (open's flags, poll's events, the terminal's
// settings and ioctls, the Unix-domain socket's address). No other file
// of relay/ includes a system header.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system_calls.h"
