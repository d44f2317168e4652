// Sending a file of the working directory to the caller through DSZ: the
// file of a return slip (mode 'G'), which is then fetched once, or a file
// that the request search found (mode 'H'), which stays.
//
// A slip and its file go only after a whole transfer.  The file is kept
// while another live return slip still names it, so every requester of the
// same name gets it; that decision and the deletion are made under the
// slip table's lock, the lock under which an upload looks for the file.

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "door/display.h"
#include "door/file_log.h"
#include "door/file_rules.h"
#include "door/slips_file.h"
#include "door/table_file.h"
#include "door/transfer.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

// Prints text that holds a path as it is: no colour codes read in it, no
// control byte passed.
void print_path_line(const char* format, const std::string& raw_path) {
  std::string path = od_harmless(raw_path);
  int n = std::snprintf(nullptr, 0, format, path.c_str());
  std::vector<char> text(static_cast<std::size_t>(n) + 1);
  std::snprintf(text.data(), text.size(), format, path.c_str());
  od_disp_str(text.data());
}

enum class FileFate { kDeleted, kKept, kNotDeleted };

// Deletes `path` unless a live return slip names `file_name`.
FileFate delete_unless_named(const std::string& file_name, const std::string& path) {
  TableLock lock(kSlipFileName);
  SlipRecord table[kSlipSlots];
  TableRead got = read_table(kSlipFileName, table, kSlipFileSize);
  if (got == TableRead::kError) return FileFate::kKept;
  for (const SlipRecord& r : table) {
    if (slip_in_use(r) && field_is_name(r.RequestedFile, sizeof r.RequestedFile,
                                        file_name.c_str())) {
      return FileFate::kKept;
    }
  }
  Status s = file_system().remove(path);
  log_file_failure(file_name, s);
  return s.ok() ? FileFate::kDeleted : FileFate::kNotDeleted;
}

// Sends `file` after the protocol choice; false when nothing went across
// (an abort at the choice included, told by *aborted).
bool send_file(const std::string& file, bool sysop, bool* aborted) {
  char protocol = choose_protocol("\n\r\n\r ...Transfer Protocols...");
  *aborted = protocol == 'a' || protocol == 'A';
  if (*aborted) return false;
  if (sysop) {
    od_printf("\n\r\n\r Local User Downloading....");
    FileEvent("download", file).word("protocol", "local").bytes_of(file).ok();
    od_sleep(300);
    return true;
  }
  styled(kNoAttr, "\n\r\n\r Begin download of [%s] Now... [CTRL]-[X] to abort\n\r",
         "\n\r\n\r `bright yellow`Begin download of `bright blue`[`bright white`%s`bright "
         "blue`] `bright yellow`Now`bright white`... `bright blue`[`bright white`CTRL`bright "
         "blue`]`bright yellow`-`bright blue`[`bright white`X`bright blue`] `bright yellow`to "
         "abort\n\r",
         od_harmless(file).c_str());
  return logged_transfer(Transfer::kDownload, protocol, file, "", "");
}

// The sysop took return slip `slot` (shown as `shown`) locally: the slip
// goes, the file stays.
void finish_sysop_slip(int slot, const SlipRecord& shown) {
  styled(kNoAttr, "\n\r\n\r Takeing care of sysop slips..., Sysop, No files are deleted",
         "\n\r\n\r `bright yellow`Takeing care of sysop slips`bright white`...`bright "
         "blue`, `bright yellow`Sysop`bright white`, `bright yellow`No files are deleted");
  styled(kNoAttr, "\n\r when  you download  locally, of course, Return  slips are",
         "\n\r `bright yellow`when  you download  locally`bright white`, `bright "
         "blue``bright white`of course`bright blue``bright white`, `bright yellow`Return  "
         "slips are");
  styled(kNoAttr, "\n\r removed....\n\r", "\n\r `bright yellow`removed`bright white`....\n\r");
  styled(kNoAttr, "\n\r Killing Slip...", "\n\r `bright yellow`Killing Slip`bright white`...");
  if (!Kill_Slip(slot, shown)) return;
  styled(kNoAttr, " [ Finished ]", " `bright blue`[ `bright white`Finished `bright blue`]");
}

// The requester has return slip `slot`'s file: the slip goes, and the file
// unless another slip still names it.  A slip already taken on another
// node (the same requester twice) leaves the file to that node.
void finish_slip(int slot, const SlipRecord& shown, const std::string& file,
                 const std::string& final_path) {
  od_sleep(500);
  if (!Kill_Slip(slot, shown)) return;
  FileEvent deleted("deleted", file);
  deleted.bytes_of(final_path);
  switch (delete_unless_named(file, final_path)) {
    case FileFate::kDeleted:
      od_printf("\n\r Termination of file completed...");
      deleted.outcome("ok", "its last download");
      break;
    case FileFate::kKept:
      od_printf("\n\r File kept, another return slip still names it...");
      deleted.outcome("kept", "another return slip names it");
      break;
    case FileFate::kNotDeleted:
      od_printf("\n\r Error: Could not delete file, Inform Sysop!!!");
      deleted.failed("it could not be deleted");
      break;
  }
  od_sleep(1000);
}


}  // namespace

std::string current_directory() {
  std::string dir;
  Status s = file_system().current_directory(&dir);
  if (s.ok()) return dir;
  log_file_failure(".", s);
  return ".";
}

void Download(int slot, const char* fileName, char mode) {
  if (mode == 'G' && (slot < 0 || slot >= kSlipSlots)) return;
  // The return slip as the caller was shown it: only that record is taken.
  const SlipRecord shown = mode == 'G' ? RSlips[slot] : SlipRecord{};
  std::string file = fileName;
  if (check_traffic_name(file) != NameCheck::kOk) {
    od_printf("\n\r\n\r [%s] is not a file that can be sent from here...",
              od_harmless(file).c_str());
    od_sleep(1000);
    return;
  }
  std::string found = find_traffic_file(file);
  if (!found.empty()) file = found;

  std::string directory = current_directory();
  print_path_line("\n\r Directory  [ %-60s ]\n\r", directory);
  std::string final_path = directory;
  if (final_path.empty() || final_path.back() != '/') final_path += '/';
  final_path += file;
  print_path_line(" Final Path [ %-60s ]\n\r", final_path);

  bool sysop = caller_is_sysop();
  if (!sysop && found.empty()) {
    od_printf("\n\r File [%s] is not in the door's directory, Inform Sysop!!!",
              od_harmless(file).c_str());
    od_sleep(1000);
    return;
  }
  if (mode == 'G' && !slot_still_holds(kSlipFileName, slot, shown)) {
    tell_already_answered(kSlipFileName);  // and the file is not sent again
    return;
  }
  bool aborted = false;
  if (!send_file(file, sysop, &aborted)) {
    if (aborted) return;
    od_printf("\n\r\n\r Transfer of [%s] was not completed...", od_harmless(file).c_str());
    if (mode == 'G') od_printf("\n\r Your return slip stays for another try...");
    od_sleep(1000);
    return;
  }
  styled(kNoAttr, "\n\r\n\r Transfer of [%s] Completed...",
         "\n\r\n\r `bright yellow`Transfer of `bright blue`[`bright white`%s`bright blue`] "
         "`bright yellow`Completed`bright white`...",
         od_harmless(file).c_str());
  if (mode != 'G') return;
  if (sysop) {
    finish_sysop_slip(slot, shown);
  } else {
    finish_slip(slot, shown, file, final_path);
  }
}
