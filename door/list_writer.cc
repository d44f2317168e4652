/*
 * Builds the bytes of an owner's list file and puts them on disk. start_list_file replaces the
 * file with a header, and a ListAppender then adds records at its end. The builders only return
 * strings, so nothing is written until a caller hands them on.
 */
#include "door/list_writer.h"

#include "door/file_log.h"
#include "door/table_file.h"

namespace {

// Each record begins where a DOS text file put "\n\r": CR LF, then CR.
const char kRecordStart[] = "\r\n\r";

std::string padded(const std::string& text, std::size_t columns) {
  std::string s = text;
  // Text longer than its columns is kept whole, so it pushes the fields after it to the right.
  if (s.size() < columns) s.append(columns - s.size(), ' ');
  return s;
}

std::string rule() { return kRecordStart + std::string(" ") + std::string(74, '-'); }

}  // namespace

std::string list_header(const std::string& owner) {
  return rule() + kRecordStart + " Current Listing belongs to " + owner + rule();
}

std::string list_record(const std::string& name, const std::string& size,
                        const std::string& description) {
  return kRecordStart + padded(name, 13) + padded(size, 8) + padded(description, 49);
}

bool start_list_file(const char* file, const std::string& owner) {
  std::string header = list_header(owner);
  return write_table(file, header.data(), header.size());
}

ListAppender::ListAppender(const char* file) : name_(file) {
  Status s = file_system().open_append(name_, &file_);
  if (!s.ok()) {
    // ok() and append() both judge by this pointer, so it must be null after a failed open.
    file_.reset();
    log_file_failure(name_, s);
  }
}

bool ListAppender::append(const std::string& bytes) {
  if (file_ == nullptr) return false;
  Status s = file_->append(bytes);
  log_file_failure(name_, s);
  return s.ok();
}
