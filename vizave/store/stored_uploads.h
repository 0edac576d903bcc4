// stored_uploads.h - the uploads this run has stored, and taking them back.
//
// An upload is stored, and its record written to the log being made,
// before the caller is told it arrived. When the log then cannot be put in
// place whole, the driver never hears of the upload, and OPUS would never
// list a file that sits in its upload directory: so every upload stored by
// this process is noted here as it is stored (an upload that cannot be
// noted is not kept), and the engine withdraws them all when the log
// fails, or when the driver that would read it is gone. A note names the upload
// directory and the file by device and inode as well as by name; others
// may write that directory, so a file is removed only while its name
// still leads to that very file, in that very directory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "system.h"

namespace vizave {

/// An upload as it was stored.
struct StoredUpload {
  std::string Directory;  ///< the upload directory, absolute
  dev_t DirectoryDevice = 0;
  ino_t DirectoryInode = 0;
  std::string Name;  ///< its name in that directory
  dev_t Device = 0;
  ino_t Inode = 0;
};

/// Notes an upload just stored as `name` in the directory open as
/// `directoryFd` (named `directory`); the file is the one of `device` and
/// `inode`. The note is a file of its own with no name, made (on the
/// first call) in the private directory open as `privateFd` (the staging
/// directory). False, with `error`, when it cannot be written: the upload
/// could not be withdrawn, so it must not be kept. A directory that cannot
/// be looked at is noted with no identity, and its uploads cannot be
/// withdrawn.
bool NoteStoredUpload(int privateFd, int directoryFd,
                      const std::string& directory, const std::string& name,
                      dev_t device, ino_t inode, std::string& error);

/// How many uploads are noted.
std::size_t StoredUploadCount();

/// Removes every noted upload whose name still leads to the very file
/// stored, in the very directory, and forgets them all. Tells one line
/// per upload: "upload withdrawn, as <reason>: <path>", or "cannot
/// withdraw the upload <path> (<reason>): <why not>".
void WithdrawStoredUploads(const std::string& reason,
                           const std::function<void(const std::string&)>& tell);

}  // namespace vizave
