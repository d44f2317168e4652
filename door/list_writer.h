// An owner's list file, LIST1.LST to LIST15.LST: records each begun by the
// three bytes 0D 0A 0D, with no line break at the end of the file.  The
// bytes are built here and written as they are, on every platform.
//
// A list file only grows: a header when it is started, then one record per
// file added.  Each record goes to the end in one write, so records from
// two nodes never interleave, and a write that fails (disk full) is taken
// back, so the file never holds part of a record.

#ifndef VORNIX_DOOR_LIST_WRITER_H_
#define VORNIX_DOOR_LIST_WRITER_H_

#include <memory>
#include <string>

#include "base/file_system.h"

// The three header records for owner `owner`: 187 bytes plus its length.
std::string list_header(const std::string& owner);

// One file record: 0D 0A 0D, then the name in 13 columns, the size in 8
// and the description in 49, each filled with spaces (73 bytes when no
// field is longer than its columns).
std::string list_record(const std::string& name, const std::string& size,
                        const std::string& description);

// Starts list file `file` afresh with the header for `owner`, replacing
// whatever was there.  False, with nothing changed, when it cannot be
// written.
bool start_list_file(const char* file, const std::string& owner);

// A list file open for adding records, created when missing.
class ListAppender {
 public:
  explicit ListAppender(const char* file);
  ListAppender(const ListAppender&) = delete;
  ListAppender& operator=(const ListAppender&) = delete;

  // False when the file could not be opened or created (the reason is in
  // the session log).
  bool ok() const { return file_ != nullptr; }

  // Adds `bytes` at the end of the file.  False, with the file as it was
  // and the reason in the session log, when they cannot all be written.
  bool append(const std::string& bytes);

 private:
  std::string name_;
  std::unique_ptr<FileSystem::AppendFile> file_;
};

#endif  // VORNIX_DOOR_LIST_WRITER_H_
