// send.h - one send session, from the send list's names to log records.
//
// The list is read twice, a name at a time: once before the session, to
// count its files and bytes (what ZMODEM's file headers announce as left,
// and the N of the display's "file k of N") and to report the files that
// cannot be sent; then as the session goes, each file planned afresh when
// the machine asks for it. Nothing per file is held past its record, so a
// list of any length costs the same. The session runs one protocol machine
// over the open line and logs one record per file, as it ends, in the
// order of the send list. How each outcome is decided is described in
// docs/vizave.md.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "arguments.h"
#include "line/line.h"
#include "log/transfer_log.h"
#include "protocol/transfer_machine.h"
#include "session.h"

namespace vizave {

/// A file of the send list, checked as the list is read.
struct SendItem {
  std::string ListedName;  ///< as the send list gave it; what is logged
  std::string FullName;    ///< absolute, to open and send the file
  std::uint64_t Bytes = 0;
  std::int64_t ModifiedSeconds = 0;
  std::uint32_t Mode = 0;
  bool Sendable = false;  ///< a readable regular file
  int Fd = -1;            ///< sendable: the file, open; the taker closes it
  std::string Problem;    ///< why it cannot be sent, when it cannot
  std::string Reason;     ///< the same, short, for the log's reader
};

/// Resolves a listed name against cwd and checks the file, which is left
/// open in Fd when it can be sent (what is sent is what was checked); a
/// file that cannot be sent says why in its Problem, and so does a name
/// that would not be one item of the transfer log (it holds a blank, a
/// tab or CR): the log could only name another file. Nothing here prints.
SendItem PlanFile(const std::string& name, const std::string& cwd);

/// The send list, counted before the session.
struct SendList {
  std::string Path;        ///< the list file
  std::string Cwd;         ///< listed names are relative to it
  BatchCount Count;        ///< the files that can be sent, and their bytes
  std::size_t Listed = 0;  ///< the names listed, those that cannot be sent too
};

/// The counting pass: reads the whole list at `list.Path` and sets Count
/// and Listed; each file that cannot be sent goes to `problem` (the
/// entry reports it). False with `error` when the list cannot be read.
bool CountSendList(SendList& list,
                   const std::function<void(const std::string&)>& problem,
                   std::string& error);

/// E records for every listed file, for a session that never ran
/// (`why`: for the files that could have been sent).
SessionResult UnsentFiles(const SessionOptions& options, const SendList& list,
                          const std::string& why);

/// Sends every sendable file of the list in one session; each record goes
/// to options.Log as its file ends, in the order of the list.
SessionResult RunSend(const SessionOptions& options, const SendList& list,
                      Line& line);

}  // namespace vizave
