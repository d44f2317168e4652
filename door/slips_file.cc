/*
 * Keeps the two slip tables in step with their files, one slot at a time. Adding and removing
 * follow the same path: under the table's lock the file is read afresh into the image, one record
 * is changed and the whole image is written back; if that write fails, the image is read again.
 * Removals asked for by a caller go through one helper, which speaks to the caller only after the
 * lock is gone. The request table also decides which partial uploads are dropped.
 */
#include "door/slips_file.h"

#include <cstring>

#include "base/clock.h"
#include "base/file_system.h"
#include "base/text.h"
#include "common/partial_uploads.h"
#include "toolkit/toolkit.h"

SlipRecord Requests[kSlipSlots];
SlipRecord RSlips[kSlipSlots];

namespace {

std::string field(const char* f, std::size_t width) {
  char text[64];
  field_text(f, width, text);
  return text;
}

// Every byte counts, also those behind a name's closing zero, so two records that print alike can
// still differ.
bool same_record(const SlipRecord& a, const SlipRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether a request in `table` names `file`, letter case ignored; with
// `except_owner`, a request to another owner than that.
bool a_request_names(const SlipRecord* table, const std::string& file,
                     const char* except_owner = nullptr) {
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    const SlipRecord& r = table[slot];
    // With no `except_owner` the second test passes for every owner; with "ANN", a request to
    // "ann" is skipped and one to "BOB" counts.
    if (slip_in_use(r) && field_is_name(r.RequestedFile, sizeof r.RequestedFile, file.c_str()) &&
        (except_owner == nullptr || !field_is_name(r.Owner, sizeof r.Owner, except_owner))) {
      return true;
    }
  }
  return false;
}

// Clears record `slot` of table file `file_name` under its lock (only
// while it holds `shown`, when given); with no file, prints
// `missing_notice` instead.  True when the record was removed.
bool kill_record(const char* file_name, SlipRecord* table, int slot,
                 const char* missing_notice, const SlipRecord* shown) {
  if (slot < 0 || slot >= kSlipSlots) return false;
  SlipRemove result;
  {
    // The inner block ends the lock before the switch below, whose messages pause for a second, so
    // other nodes need not wait for them.
    TableLock lock(file_name);
    result = remove_slip_locked(file_name, table, slot, shown);
  }
  switch (result) {
    case SlipRemove::kRemoved:
      return true;
    case SlipRemove::kGone:
      tell_already_answered(file_name);
      return false;
    case SlipRemove::kMissing:
      od_set_attrib(15);
      od_printf("%s", missing_notice);
      od_sleep(1000);
      return false;
    case SlipRemove::kFailed:
      table_write_failed(file_name);
      return false;
  }
  return false;
}

}  // namespace

TableRead read_requests() { return read_table(kRequestFileName, Requests, kSlipFileSize); }
TableRead read_slips() { return read_table(kSlipFileName, RSlips, kSlipFileSize); }

bool slip_in_use(const SlipRecord& r) { return r.Requester[0] != '\0'; }

// With slots 0, 1 and 3 in use this gives 2. Callers must test for -1 before indexing.
int lowest_free_slot(const SlipRecord* table) {
  for (int slot = 0; slot < kSlipSlots; ++slot) {
    if (!slip_in_use(table[slot])) return slot;
  }
  return -1;
}

std::string slip_requester(const SlipRecord& r) { return field(r.Requester, sizeof r.Requester); }
std::string slip_owner(const SlipRecord& r) { return field(r.Owner, sizeof r.Owner); }
std::string slip_file(const SlipRecord& r) {
  return field(r.RequestedFile, sizeof r.RequestedFile);
}

bool field_is_name(const char* f, std::size_t width, const char* name) {
  return same_ignoring_case(field(f, width).c_str(), name);
}

void fill_slip(SlipRecord* r, const char* requester, const char* owner, const char* file) {
  set_field_text(r->Requester, sizeof r->Requester, requester);
  set_field_text(r->Owner, sizeof r->Owner, owner);
  set_field_text(r->RequestedFile, sizeof r->RequestedFile, file);
  int year = 0, month = 0, day = 0;
  today(&year, &month, &day);
  r->Year.set(year);
  r->Month.set(month);
  r->Day.set(day);
}

void today(int* year, int* month, int* day) {
  CalendarDate d = local_date();
  *year = d.year;
  *month = d.month;
  *day = d.day;
}

SlipAdd add_slip(const char* file_name, SlipRecord* table, const SlipRecord& record,
                 int* slot, bool* created, const std::function<bool()>& check,
                 const SlipRecord* first_record) {
  TableLock lock(file_name);
  // The check comes before the read, so a refusal leaves the image, `*slot` and `*created` as they
  // were.
  if (check && !check()) return SlipAdd::kRefused;
  TableRead got = read_table(file_name, table, kSlipFileSize);
  if (got == TableRead::kError) return SlipAdd::kFailed;
  *created = got == TableRead::kMissing;
  // A missing file has left the image all zero, so slot 0 is taken then.
  int free_slot = lowest_free_slot(table);
  if (free_slot < 0) return SlipAdd::kFull;
  table[free_slot] = (*created && first_record != nullptr) ? *first_record : record;
  if (!write_table(file_name, table, kSlipFileSize)) {
    // The image goes back to what the file still holds.
    read_table(file_name, table, kSlipFileSize);
    return SlipAdd::kFailed;
  }
  *slot = free_slot;
  return SlipAdd::kAdded;
}

SlipRemove remove_slip_locked(const char* file_name, SlipRecord* table, int slot,
                              const SlipRecord* shown) {
  if (slot < 0 || slot >= kSlipSlots) return SlipRemove::kGone;
  TableRead got = read_table(file_name, table, kSlipFileSize);
  if (got == TableRead::kMissing) return SlipRemove::kMissing;
  if (got == TableRead::kError) return SlipRemove::kFailed;
  // The image was just overwritten from the file, so `shown` must be a separate copy: a pointer
  // into `table` would compare the record with itself and match.
  if (shown != nullptr && !same_record(table[slot], *shown)) return SlipRemove::kGone;
  SlipRecord& r = table[slot];
  // The name is copied out before its first byte is cleared, since the partial upload is looked up
  // by it after the write.
  char file[sizeof r.RequestedFile + 1];
  field_text(r.RequestedFile, sizeof r.RequestedFile, file);
  r.Requester[0] = '\0';
  r.Owner[0] = '\0';
  r.RequestedFile[0] = '\0';
  r.Year.set(0);
  r.Month.set(0);
  r.Day.set(0);
  if (write_table(file_name, table, kSlipFileSize)) {
    // The slot is already cleared in `table`, so the removed request no longer counts as naming
    // the file. If slots 2 and 7 both ask for A.ZIP, removing 2 keeps the partial and removing 7
    // afterwards drops it.
    if (std::strcmp(file_name, kRequestFileName) == 0 && !a_request_names(table, file)) {
      drop_partial_upload(file);
    }
    return SlipRemove::kRemoved;
  }
  read_table(file_name, table, kSlipFileSize);
  return SlipRemove::kFailed;
}

void drop_partial_upload_of_others(const std::string& file, const char* owner) {
  if (!file_system().exists(kPartialUploadDir)) return;
  TableLock lock(kRequestFileName);
  SlipRecord table[kSlipSlots] = {};
  Status why;
  // A missing table is treated like an unreadable one here: anything but kOk drops the partial.
  if (read_whole_table(kRequestFileName, table, kSlipFileSize, &why) != TableRead::kOk ||
      a_request_names(table, file, owner)) {
    drop_partial_upload(file);
  }
}

void tidy_partial_uploads() {
  if (!file_system().exists(kPartialUploadDir)) return;
  TableLock lock(kRequestFileName);
  SlipRecord table[kSlipSlots] = {};
  Status why;
  // Without the lock a request could be added during the sweep and its partial taken for unwanted,
  // so that case is handled like an unreadable table.
  const TableRead got = lock.held() ? read_whole_table(kRequestFileName, table, kSlipFileSize, &why)
                                    : TableRead::kError;
  if (got == TableRead::kError) {
    sweep_partial_uploads();
    return;
  }
  // A missing table gets here too: all zero, it names no file, so the test answers false for every
  // partial.
  sweep_partial_uploads([&](const std::string& file) { return a_request_names(table, file); });
}

bool slot_still_holds(const char* file_name, int slot, const SlipRecord& shown) {
  if (slot < 0 || slot >= kSlipSlots) return false;
  // A local table leaves the shared images, and the records callers were shown from them, as they
  // are.
  SlipRecord table[kSlipSlots];
  TableLock lock(file_name);
  // The answer holds only until the lock is released on return, so code that acts on it must
  // compare again under its own lock, as remove_slip_locked does when given `shown`.
  return read_table(file_name, table, kSlipFileSize) == TableRead::kOk &&
         same_record(table[slot], shown);
}

void Kill_Notice(int slot) {
  kill_record(kRequestFileName, Requests, slot, "\n\r There have been no requests...", nullptr);
}

void Kill_Slip(int slot) {
  kill_record(kSlipFileName, RSlips, slot, "\n\r No slips to remove...", nullptr);
}

bool Kill_Notice(int slot, const SlipRecord& shown) {
  return kill_record(kRequestFileName, Requests, slot, "\n\r There have been no requests...",
                     &shown);
}

bool Kill_Slip(int slot, const SlipRecord& shown) {
  return kill_record(kSlipFileName, RSlips, slot, "\n\r No slips to remove...", &shown);
}

void tell_already_answered(const char* file_name) {
  od_set_attrib(12);
  if (std::strcmp(file_name, kRequestFileName) == 0) {
    od_printf("\n\r That request was already answered on another node, nothing written...");
  } else {
    od_printf("\n\r That return slip was already taken on another node, nothing written...");
  }
  od_set_attrib(15);
  od_sleep(1000);
}

void table_write_failed(const char* file_name) {
  od_set_attrib(12);
  od_printf("\n\r Error: Could not update %s, Inform Sysop!!!", file_name);
  od_sleep(1000);
}
