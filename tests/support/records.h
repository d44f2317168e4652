// The door's data files as tests build and read them: the configuration,
// the drop file, the owner directory, the slip tables and the list files,
// byte for byte.

#ifndef VORNIX_TESTS_SUPPORT_RECORDS_H_
#define VORNIX_TESTS_SUPPORT_RECORDS_H_

#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"

namespace support {

// The bytes of a record as it lies on disk.
template <typename Record>
std::string bytes_of(const Record& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The record in slot `slot` of `bytes` (slot 0 first); all zero where
// the bytes end before it.
template <typename Record>
Record record_at(const std::string& bytes, int slot = 0) {
  Record r;
  std::memset(&r, 0, sizeof r);
  std::size_t from = static_cast<std::size_t>(slot) * sizeof r;
  if (bytes.size() >= from + sizeof r) std::memcpy(&r, bytes.data() + from, sizeof r);
  return r;
}

// The text of a fixed-width name field (up to its zero, or all of it).
std::string field_string(const char* field, std::size_t width);

// The 248 bytes the editor writes for a new VNXCFG.DAT.
std::string default_config();

// The configuration in `bytes`; what they lack is zero.
ConfigRecord config_of(const std::string& bytes);

// A DOOR32.SYS text.  emulation: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP.
std::string door32(int comm_type, int handle, const std::string& alias,
                   int minutes, int emulation, int node = 1,
                   const std::string& bbs = "Test BBS");

// VNX.DAT bytes with owners `names` in slots 1 up, each with `files` files
// and its own list file; an empty name leaves its slot empty.
std::string owner_directory(const std::vector<std::string>& names, int files = 0);

// Slot `slot` (0 first) of VNX.DAT bytes, and the owner's name there.
OwnerEntry owner_entry(const std::string& vnx_dat, int slot);
std::string owner_name(const std::string& vnx_dat, int slot);

// A request or return slip.
SlipRecord slip(const char* requester, const char* owner, const char* file, int year = 1994,
                int month = 3, int day = 23);

// A whole slip table: `records` in slots 0 up, the rest free.
std::string slip_table(const std::vector<SlipRecord>& records);

// The list-file bytes the door writes: the rule, the header for `owner`,
// and one file record.
std::string list_rule();
std::string list_header(const std::string& owner);
std::string list_record(const std::string& name, const std::string& size,
                        const std::string& desc);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_RECORDS_H_
