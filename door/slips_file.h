// REQUESTS.DAT and SLIPS.DAT: the request slips (a caller asks a list
// owner for a file) and the return slips (the owner uploaded it, the
// requester may fetch it).  Each file is the image of a table of 50 slip
// records, 4550 bytes, read and written whole through the data layer.
//
// A record is in use exactly when the first byte of its Requester is not
// zero.  Records never move: a new one takes the lowest free slot, a
// removed one is cleared where it stands, so every slot number shown to a
// caller keeps naming the same record.

#ifndef VORNIX_DOOR_SLIPS_FILE_H_
#define VORNIX_DOOR_SLIPS_FILE_H_

#include <cstddef>
#include <functional>
#include <string>

#include "common/records.h"
#include "door/table_file.h"

// The images of REQUESTS.DAT and SLIPS.DAT.  Each command fills them from
// their files before using them.
extern SlipRecord Requests[kSlipSlots];
extern SlipRecord RSlips[kSlipSlots];

// Fills `Requests` / `RSlips` from their files (all free when missing).
TableRead read_requests();
TableRead read_slips();

// Whether record `r` is in use.
bool slip_in_use(const SlipRecord& r);

// The lowest free slot of a 50-record table, or -1 when every slot is used.
int lowest_free_slot(const SlipRecord* table);

// The text of a record's field, up to its first zero byte.
std::string slip_requester(const SlipRecord& r);
std::string slip_owner(const SlipRecord& r);
std::string slip_file(const SlipRecord& r);

// Whether text field `field` of `width` bytes holds `name`, letter case
// ignored.
bool field_is_name(const char* field, std::size_t width, const char* name);

// Today's local date: the year in full, the month and the day from 1.
void today(int* year, int* month, int* day);

// Sets the three names of `r` (each cut to its field) and the date to today.
void fill_slip(SlipRecord* r, const char* requester, const char* owner, const char* file);

enum class SlipAdd {
  kAdded,
  kFull,         // all 50 slots in use: nothing written
  kFailed,       // the file could not be read or written: nothing changed
  kRefused,      // the check said no: nothing written
};

// Adds `record` to table file `file_name` (kRequestFileName or
// kSlipFileName) with its image `table`: under the table's lock, reads
// what is on disk now, takes its lowest free slot (slot 0 of an all-free
// table when the file is missing, which the write creates) and writes the
// table whole.  A missing file gets `first_record` instead, when given.
// When `check` is given, it runs under the lock first and the record is
// added only when it returns true.  *slot gets the slot taken and *created
// whether the file was missing.
SlipAdd add_slip(const char* file_name, SlipRecord* table, const SlipRecord& record,
                 int* slot, bool* created, const std::function<bool()>& check = nullptr,
                 const SlipRecord* first_record = nullptr);

// Removes request `slot` (0 to 49) from REQUESTS.DAT: the first bytes of
// its three names and its date become zero, nothing else changes.  With no
// REQUESTS.DAT it says so, waits a second and writes nothing.
void Kill_Notice(int slot);

// The same for return slip `slot` of SLIPS.DAT.
void Kill_Slip(int slot);

// A record a caller was shown may be gone by the time the caller acts on
// it: the same caller on another node answered it, and a new record may
// have taken its slot.  These remove slot `slot` only while it still holds
// `shown`, byte for byte, compared under the table's lock; otherwise they
// tell the caller it was already answered (or taken), wait a second and
// write nothing.  True when the record was removed.
bool Kill_Notice(int slot, const SlipRecord& shown);
bool Kill_Slip(int slot, const SlipRecord& shown);

// Whether slot `slot` of table file `file_name` holds `shown` now (read
// under the table's lock).
bool slot_still_holds(const char* file_name, int slot, const SlipRecord& shown);

enum class SlipRemove {
  kRemoved,
  kGone,     // the slot no longer holds the record shown: nothing written
  kMissing,  // no file: nothing written
  kFailed,   // the file could not be read or written: nothing changed
};

// Kill_Notice / Kill_Slip's work without a word to the caller, for a
// caller that already holds the table's lock.  With `shown` null the slot
// is cleared whatever it holds.  The image `table` ends as the file is.
// A request removed takes with it what a broken-off upload of its file
// kept (common/partial_uploads.h), unless another request still names
// that file.
// REQUIRES: the lock of table file `file_name` is held.
SlipRemove remove_slip_locked(const char* file_name, SlipRecord* table, int slot,
                              const SlipRecord* shown);

// Before `owner` uploads `file`: removes the partial of `file` when a
// request to another owner names that file too (or REQUESTS.DAT cannot be
// read whole), since whose bytes they are cannot then be told and going on
// from another owner's would join two files into one.  The next try then
// starts from the beginning.
void drop_partial_upload_of_others(const std::string& file, const char* owner);

// Tidies the store of uploads that broke off, once a session: under
// REQUESTS.DAT's lock, so that no request is added meanwhile, it removes
// the partials more than a week old and those no request names
// (sweep_partial_uploads).  When the lock cannot be had or the table
// cannot be read whole, only the age counts.  Costs one look at a name
// when nothing broke off.
void tidy_partial_uploads();

// Tells the caller that the request (`file_name` kRequestFileName) or the
// return slip (kSlipFileName) they were shown was already answered on
// another node, and waits a second.
void tell_already_answered(const char* file_name);

// Tells the caller that table file `file_name` could not be read or
// written, and waits a second.
void table_write_failed(const char* file_name);

#endif  // VORNIX_DOOR_SLIPS_FILE_H_
