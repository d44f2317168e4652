/*
 * Builds the byte images of the door's data files for tests and reads records back out of them.
 * The owner table and the slips start zeroed and get their fields through set_field_text and set,
 * so what is not set stays zero. Reading goes through record_at and field_text, which owner_name
 * combines. The list functions compose text, with list_header closing on the same rule it opens
 * with.
 */
#include "tests/support/records.h"

#include <sstream>

#include "common/default_config.h"

namespace support {

std::string field_string(const char* field, std::size_t width) {
  // One byte more than the field, so text that fills the whole width still ends in a zero;
  // building the result from c_str() then drops what follows the first zero.
  std::string text(width + 1, '\0');
  field_text(field, width, &text[0]);
  return text.c_str();
}

std::string default_config() { return bytes_of(default_config_record()); }

ConfigRecord config_of(const std::string& bytes) {
  ConfigRecord c;
  std::memset(&c, 0, sizeof c);
  // Short input leaves the tail at the zeros set above; longer input is cut at the record's size.
  std::memcpy(&c, bytes.data(), bytes.size() < sizeof c ? bytes.size() : sizeof c);
  return c;
}

std::string door32(int comm_type, int handle, const std::string& alias, int minutes,
                   int emulation, int node, const std::string& bbs) {
  std::ostringstream s;
  s << comm_type << "\r\n" << handle << "\r\n38400\r\n" << bbs << "\r\n1\r\n"
    << alias << "\r\n" << alias << "\r\n100\r\n" << minutes << "\r\n" << emulation << "\r\n"
    << node << "\r\n";
  return s.str();
}

std::string owner_directory(const std::vector<std::string>& names, int files) {
  OwnerEntry t[kOwnerSlots];
  std::memset(t, 0, sizeof t);
  for (std::size_t i = 0; i < names.size() && i < kOwnerSlots; ++i) {
    // The slot follows the index, so a gap does not shift later names: {"A", "", "C"} puts C in
    // slot 2 with list number 3.
    if (names[i].empty()) continue;
    set_field_text(t[i].Name, sizeof t[i].Name, names[i].c_str());
    t[i].ListNumber.set(static_cast<int>(i) + 1);
    t[i].FileCount.set(files);
    set_field_text(t[i].ListFile, sizeof t[i].ListFile, UFiles[i]);
  }
  return std::string(reinterpret_cast<const char*>(t), sizeof t);
}

OwnerEntry owner_entry(const std::string& vnx_dat, int slot) {
  return record_at<OwnerEntry>(vnx_dat, slot);
}

std::string owner_name(const std::string& vnx_dat, int slot) {
  OwnerEntry e = owner_entry(vnx_dat, slot);
  char text[sizeof e.Name + 1];
  field_text(e.Name, sizeof e.Name, text);
  return text;
}

SlipRecord slip(const char* requester, const char* owner, const char* file, int year, int month,
                int day) {
  SlipRecord r;
  std::memset(&r, 0, sizeof r);
  set_field_text(r.Requester, sizeof r.Requester, requester);
  set_field_text(r.Owner, sizeof r.Owner, owner);
  set_field_text(r.RequestedFile, sizeof r.RequestedFile, file);
  r.Year.set(year);
  r.Month.set(month);
  r.Day.set(day);
  return r;
}

std::string slip_table(const std::vector<SlipRecord>& records) {
  std::string t;
  for (const SlipRecord& r : records) t += bytes_of(r);
  // Pads with free slots, and also cuts whatever runs past kSlipFileSize.
  t.resize(kSlipFileSize, '\0');
  return t;
}

std::string list_rule() { return "\r\n\r " + std::string(74, '-'); }

std::string list_header(const std::string& owner) {
  return list_rule() + "\r\n\r Current Listing belongs to " + owner + list_rule();
}

std::string list_record(const std::string& name, const std::string& size,
                        const std::string& desc) {
  // Each text must fit its column, because n - s.size() is unsigned.
  auto pad = [](std::string s, std::size_t n) { return s.append(n - s.size(), ' '); };
  return "\r\n\r" + pad(name, 13) + pad(size, 8) + pad(desc, 49);
}

}  // namespace support
