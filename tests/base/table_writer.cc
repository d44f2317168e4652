// A node of its own for the shared-directory test: changes one table
// again and again under its lock, as the door's nodes do, while other
// copies of this program do the same.
//
//   table_writer DIR ID COUNT
//
// COUNT times: takes the lock of DIR/TABLE.DAT, reads it, adds its record
// "ID-N" (a fixed 16 bytes) and replaces the table whole; and adds the
// same record to the end of DIR/LOG.LST.  Between the changes it reads the
// table without the lock, as a node showing it would, and checks that the
// image is whole.  Exit status 0 when every step went as promised; else 1
// with the reason on standard error.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/file_lock.h"
#include "base/file_system.h"

namespace {

constexpr std::size_t kRecord = 16;

// "ID-N" padded to a record.
std::string record(const std::string& id, int n) {
  std::string r = id + "-" + std::to_string(n);
  r.resize(kRecord - 1, '.');
  return r + "\n";
}

// Whether `image` is a run of whole records.
bool whole(const std::string& image) {
  if (image.size() % kRecord != 0) return false;
  for (std::size_t at = 0; at < image.size(); at += kRecord) {
    if (image[at + kRecord - 1] != '\n') return false;
  }
  return true;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "table_writer: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: table_writer DIR ID COUNT");
  const std::string table = std::string(argv[1]) + "/TABLE.DAT";
  const std::string log = std::string(argv[1]) + "/LOG.LST";
  const std::string id = argv[2];
  const int count = std::atoi(argv[3]);
  FileSystem& fs = real_file_system();
  std::unique_ptr<FileSystem::AppendFile> appender;
  Status s = fs.open_append(log, &appender);
  if (!s.ok()) return fail(s.to_string());
  for (int n = 0; n < count; ++n) {
    std::string image;
    s = fs.read(table, 1 << 20, &image);
    if (!s.ok() && !s.not_found()) return fail("read without the lock: " + s.to_string());
    if (!whole(image)) return fail("a torn image of " + std::to_string(image.size()) + " bytes");
    {
      FileLock lock(table);
      if (!lock.held()) return fail(lock.status().to_string());
      s = fs.read(table, 1 << 20, &image);
      if (!s.ok() && !s.not_found()) return fail(s.to_string());
      image += record(id, n);
      s = fs.replace(table, image, Replace::kAllowed);
      if (!s.ok()) return fail(s.to_string());
    }
    s = appender->append(record(id, n));
    if (!s.ok()) return fail(s.to_string());
  }
  return 0;
}
