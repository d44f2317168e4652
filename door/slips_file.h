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

// Tells the caller that table file `file_name` could not be read or
// written, and waits a second.
void table_write_failed(const char* file_name);

#endif  // VORNIX_DOOR_SLIPS_FILE_H_
