// system_log.h - one message to the system log, where there is one.
//
// A datagram to the system logger's socket (/dev/log: syslogd, or
// journald, where `journalctl -t vizave.com` finds it), tagged "vizave.com"
// with the engine's process id, facility user. Never blocks and never
// fails the run: with no logger, or one that takes nothing now, the
// message is dropped. Through the system-call table, so a test points it
// at a socket of its own.
#pragma once

#include <string>

namespace vizave {

/// The system logger's socket.
inline constexpr char kSystemLogSocket[] = "/dev/log";

/// The severities the engine logs at.
enum class LogSeverity { Warning = 4, Notice = 5 };

/// "<PRI>vizave.com[PID]: MESSAGE", the priority facility user's.
std::string SystemLogDatagram(LogSeverity severity, int pid,
                              const std::string& message);

/// Sends `message` to the logger listening at `socketPath`; true when it
/// was taken.
bool SendToSystemLog(LogSeverity severity, const std::string& message,
                     const char* socketPath = kSystemLogSocket);

}  // namespace vizave
