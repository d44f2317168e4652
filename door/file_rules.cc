/*
 * Judges file names for the door's traffic by form first and by ownership second.
 * check_traffic_name is the gate and returns the first rule a name breaks; find_traffic_file
 * passes both the asked name and the found one through it, then looks at the file itself.
 * door_owns_file compares against fixed names and also against UFiles, Config and the log path, so
 * its answer follows what those globals hold at the time of the call.
 */
#include "door/file_rules.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "base/file_system.h"
#include "base/text.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::size_t kMaxName = 12;

bool same(const std::string& a, const char* b) { return same_ignoring_case(a.c_str(), b); }

// The part of a name before its first dot.
std::string base_of(const std::string& name) { return name.substr(0, name.find('.')); }

std::string config_base(const char* field, std::size_t width) {
  char text[16];
  field_text(field, width, text);
  return base_of(text);
}

bool ends_with_nocase(const std::string& s, const char* tail) {
  std::size_t n = std::strlen(tail);
  // The length test comes first so that the pointer never lands before the start of the string.
  return s.size() >= n && same_ignoring_case(s.c_str() + s.size() - n, tail);
}

// Whether Windows takes `name` as a device (with any extension) or as
// another name (a trailing dot is dropped).
bool reserved_on_windows(const std::string& name) {
  // back() needs a non-empty name; check_traffic_name has already returned kEmpty for an empty
  // one.
  if (name.back() == '.') return true;
  std::string base = base_of(name);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (same(base, device)) return true;
  }
  // Exactly four characters before the first dot: COM1.TXT is refused, while COM10 has five and
  // passes.
  if (base.size() == 4 && std::isdigit(static_cast<unsigned char>(base[3])) &&
      (same(base.substr(0, 3), "COM") || same(base.substr(0, 3), "LPT"))) {
    return true;
  }
  return false;
}

}  // namespace

bool door_owns_file(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '.') return true;  // hidden: lock and temporary files among them
  for (const char* own : {kConfigFileName, kOwnerDirectoryFileName, kRequestFileName,
                          kSlipFileName, "DOOR32.SYS", "DOOR.SYS", "CHAIN.TXT"}) {
    if (same(name, own)) return true;
  }
  for (const auto& list : UFiles) {
    if (same(name, list)) return true;
  }
  // The prefix and the ending take 7 + 4 = 11 characters, so more than 11 requires something
  // between them: DORINFO1.DEF matches, DORINFO.DEF does not.
  if (name.size() > 11 && same_ignoring_case(name.substr(0, 7), "DORINFO") &&
      ends_with_nocase(name, ".DEF")) {
    return true;
  }
  // What a door leaves beside its files, on this node or another.
  if (same(name, "HANGUP.NOW")) return true;
  for (const char* kind : {".LOG", ".LCK", ".LOCK", ".TMP"}) {
    if (ends_with_nocase(name, kind)) return true;
  }
  // Programs and screen files, with any extension.
  std::string base = base_of(name);
  // The whole base must match, so DSZ.ZIP belongs to the door but DSZ2.ZIP does not.
  for (const char* own : {"VNX", "VNXCFG", "DSZ"}) {
    if (same(base, own)) return true;
  }
  for (const std::string& screen : {config_base(Config.ExitFile, sizeof Config.ExitFile),
                                    config_base(Config.HelpFile, sizeof Config.HelpFile)}) {
    if (!screen.empty() && same(base, screen.c_str())) return true;
  }
  if (od_control.log_path[0] != '\0') {
    // Only the last path component is compared, so the log's name is reserved here even when the
    // log lies in another directory.
    const char* slash = std::strrchr(od_control.log_path, '/');
    if (same(name, slash != nullptr ? slash + 1 : od_control.log_path)) return true;
  }
  return false;
}

NameCheck check_traffic_name(const std::string& name) {
  if (name.empty()) return NameCheck::kEmpty;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // A zero byte must be caught by the first test, because strchr would match it against the end
    // of its list.
    if (c <= ' ' || c >= 127 || std::strchr(":\\/*?~", c) != nullptr) return NameCheck::kNotPlain;
  }
  if (name[0] == '.' || name[0] == '-') return NameCheck::kNotPlain;
  // Tested before the length, so CONOUT$.TEXT1, 13 characters long, is reported as reserved and
  // not as too long.
  if (reserved_on_windows(name)) return NameCheck::kReserved;
  if (name.size() > kMaxName) return NameCheck::kTooLong;
  if (door_owns_file(name)) return NameCheck::kDoorFile;
  return NameCheck::kOk;
}

std::string find_traffic_file(const std::string& name) {
  if (check_traffic_name(name) != NameCheck::kOk) return "";
  std::string found = od_find_file(name);  // a link is never found
  // The search may return another spelling than the one asked for, and the returned name is the
  // one used from here on, so it has to pass too.
  if (found.empty() || check_traffic_name(found) != NameCheck::kOk) return "";
  FileInfo info;
  if (!file_system().stat(found, &info).ok() || !info.regular()) return "";
  if (info.executable) return "";
  return found;
}

void refuse_name(NameCheck why) {
  switch (why) {
    case NameCheck::kTooLong:
      od_printf("\n\r Filename not recorded, a filename holds at most 12 characters...");
      break;
    case NameCheck::kDoorFile:
      od_printf("\n\r Filename not recorded, that file belongs to the door...");
      break;
    // Reserved names share this message with names that are not plain.
    default:
      od_printf("\n\r Filename not recorded, no drive, path, wildcard or blank allowed...");
      break;
  }
}
