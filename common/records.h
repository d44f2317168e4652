// The record definitions shared by the door `vnx` and the editor `vnxcfg`.
//
// Every record is the exact byte image of what lies on disk: no padding,
// integers little-endian whatever the host.  Integer fields are therefore
// held as byte arrays and read or written through the LE16 helpers; the
// compile-time checks below pin every size and offset.

#ifndef VORNIX_COMMON_RECORDS_H_
#define VORNIX_COMMON_RECORDS_H_

#include <cstddef>
#include <cstdint>

// A 16-bit little-endian integer as it lies in a data file.
struct LE16 {
  unsigned char b[2];

  int16_t get() const { return static_cast<int16_t>(b[0] | (b[1] << 8)); }
  void set(int v) {
    b[0] = static_cast<unsigned char>(v & 0xFF);
    b[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
  }
};
static_assert(sizeof(LE16) == 2 && alignof(LE16) == 1, "LE16 must be two bare bytes");

// VNXCFG.DAT: the sysop's settings, 248 bytes.
struct ConfigRecord {
  LE16 Entries;              // total entries allowed (stored, not used by the door)
  LE16 PageLength;           // sysop paging length (stored, not used by the door)
  char ExitFile[13];         // exit screen base name, NUL-terminated
  char HelpFile[13];         // help screen base name, NUL-terminated
  LE16 HeaderColour;         // file-list colours: the low byte is the attribute
  LE16 NameColour;
  LE16 SizeColour;
  LE16 DescColour;
  LE16 OfflineColour;
  uint8_t Irq;               // serial IRQ; 0 or above 15 leaves the toolkit's default
  uint8_t SysopChatColour;
  uint8_t UserChatColour;
  unsigned char Reserved[205];  // carried through unchanged, never interpreted
};

// An entry of the owner directory VNX.DAT: one list owner, 53 bytes.  An empty entry is all zero.
struct OwnerEntry {
  char Name[36];             // as the toolkit reported the caller's name
  LE16 ListNumber;           // slot position counted from 1
  LE16 FileCount;            // files added since the entry was made or killed
  char ListFile[13];         // "LIST1.LST" to "LIST15.LST"
};

// REQUESTS.DAT and SLIPS.DAT record, 91 bytes.  Free when Requester[0] == 0.
struct SlipRecord {
  char Requester[36];
  char Owner[36];
  char RequestedFile[13];    // capitals, a plain file name
  LE16 Year;                 // in full, e.g. 1994
  LE16 Month;                // 1 to 12
  LE16 Day;                  // 1 to 31
};

static_assert(sizeof(ConfigRecord) == 248, "VNXCFG.DAT is 248 bytes");
static_assert(offsetof(ConfigRecord, Entries) == 0, "");
static_assert(offsetof(ConfigRecord, PageLength) == 2, "");
static_assert(offsetof(ConfigRecord, ExitFile) == 4, "");
static_assert(offsetof(ConfigRecord, HelpFile) == 17, "");
static_assert(offsetof(ConfigRecord, HeaderColour) == 30, "");
static_assert(offsetof(ConfigRecord, NameColour) == 32, "");
static_assert(offsetof(ConfigRecord, SizeColour) == 34, "");
static_assert(offsetof(ConfigRecord, DescColour) == 36, "");
static_assert(offsetof(ConfigRecord, OfflineColour) == 38, "");
static_assert(offsetof(ConfigRecord, Irq) == 40, "");
static_assert(offsetof(ConfigRecord, SysopChatColour) == 41, "");
static_assert(offsetof(ConfigRecord, UserChatColour) == 42, "");
static_assert(offsetof(ConfigRecord, Reserved) == 43, "");

static_assert(sizeof(OwnerEntry) == 53, "an owner entry is 53 bytes");
static_assert(offsetof(OwnerEntry, Name) == 0, "");
static_assert(offsetof(OwnerEntry, ListNumber) == 36, "");
static_assert(offsetof(OwnerEntry, FileCount) == 38, "");
static_assert(offsetof(OwnerEntry, ListFile) == 40, "");

static_assert(sizeof(SlipRecord) == 91, "a slip record is 91 bytes");
static_assert(offsetof(SlipRecord, Requester) == 0, "");
static_assert(offsetof(SlipRecord, Owner) == 36, "");
static_assert(offsetof(SlipRecord, RequestedFile) == 72, "");
static_assert(offsetof(SlipRecord, Year) == 85, "");
static_assert(offsetof(SlipRecord, Month) == 87, "");
static_assert(offsetof(SlipRecord, Day) == 89, "");

// Table sizes.
constexpr int kOwnerSlots = 15;   // the owner directory holds 15 entries
constexpr int kSlipSlots = 50;    // REQUESTS.DAT and SLIPS.DAT hold 50 records each

constexpr std::size_t kOwnerDirectoryFileSize = kOwnerSlots * sizeof(OwnerEntry);  // 795
constexpr std::size_t kSlipFileSize = kSlipSlots * sizeof(SlipRecord);             // 4550
static_assert(kOwnerDirectoryFileSize == 795, "");
static_assert(kSlipFileSize == 4550, "");

// Data-file names, opened by their bare names in the working directory.
constexpr const char kConfigFileName[] = "VNXCFG.DAT";
constexpr const char kOwnerDirectoryFileName[] = "VNX.DAT";
constexpr const char kRequestFileName[] = "REQUESTS.DAT";
constexpr const char kSlipFileName[] = "SLIPS.DAT";

// Where the transfer program keeps an upload that broke off, for the next
// try of the same request: the file FILE as kPartialUploadDir "/" FILE
// (common/partial_uploads.h).  Hidden, so the door's file traffic never
// offers, lists or counts it; the door removes it when the last request
// naming FILE goes, and sweeps the old and the unnamed ones.
constexpr const char kPartialUploadDir[] = ".dsz-partial";

// The list-file names, slot k (from 0) naming the list of owner entry k + 1.
extern const char UFiles[kOwnerSlots][13];

// Copies a NUL-terminated text field of `width` bytes into `out` (of at
// least width + 1 bytes), stopping at the first zero byte: a field with no
// zero in it yields its whole width and never more.
void field_text(const char* field, std::size_t width, char* out);

// Stores `text` into a field of `width` bytes: at most width - 1 characters,
// the rest zero-filled.
void set_field_text(char* field, std::size_t width, const char* text);

#endif  // VORNIX_COMMON_RECORDS_H_
