/*
 * Copies fixed-size table images between memory and the file system. Both readers zero the image
 * first, so a missing or failed read leaves no old records in it; one accepts a short file and
 * logs failures, the other insists on the exact size and hands the reason back.
 */
#include "door/table_file.h"

#include <cstring>
#include <string>

#include "base/file_system.h"
#include "door/file_log.h"

TableRead read_table(const char* name, void* image, std::size_t size) {
  std::memset(image, 0, size);
  std::string bytes;
  Status s = file_system().read(name, size, &bytes);
  if (s.not_found()) return TableRead::kMissing;
  if (!s.ok()) {
    log_file_failure(name, s);
    return TableRead::kError;
  }
  std::memcpy(image, bytes.data(), bytes.size());
  return TableRead::kOk;
}

TableRead read_whole_table(const char* name, void* image, std::size_t size, Status* why) {
  std::memset(image, 0, size);
  std::string bytes;
  // One byte more than a table tells a long file from a whole one.
  Status s = file_system().read(name, size + 1, &bytes);
  if (s.not_found()) return TableRead::kMissing;
  if (s.ok() && bytes.size() != size) {
    // For a size of 4550, a file of 4551 bytes or more is reported as "more than 4550", one of
    // 4000 as "4000".
    s = Status::failure(std::string(name) + ": " +
                        (bytes.size() > size ? "more than " + std::to_string(size)
                                             : std::to_string(bytes.size())) +
                        " bytes, not a whole table of " + std::to_string(size));
  }
  if (!s.ok()) {
    *why = s;
    return TableRead::kError;
  }
  std::memcpy(image, bytes.data(), size);
  return TableRead::kOk;
}

bool write_table(const char* name, const void* image, std::size_t size) {
  // The explicit length carries the zero bytes inside the image along.
  Status s = file_system().replace(name, std::string(static_cast<const char*>(image), size));
  log_file_failure(name, s);
  return s.ok();
}

void set_table_write_hook(TableWriteHook hook) { set_replace_hook(hook); }
