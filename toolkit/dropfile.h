// Reading the drop files that BBSes write: DOOR32.SYS, DOOR.SYS (52-line
// and short forms), DORINFOx.DEF and CHAIN.TXT.
//
// Lines may end in CR LF, LF or a mix; blanks around a value are trimmed;
// surplus trailing lines are ignored and missing ones read as absent (an
// empty line is the same as an absent one).  The text ends at the first
// Ctrl-Z (the DOS end-of-file mark), a line at its first NUL byte.  At most
// the first 64 KiB of a file are read; when what is needed lies beyond
// them, the reason names the line that runs past the 64 KiB.  Values are read as the BBS wrote
// them and clamped to their fields; nothing is guessed from odd values.
//
// Required lines, per kind: the caller's name (at least one of the two name
// lines non-empty) and the time left, which must be a number (a decimal
// fraction, as in "3600.00", is allowed and dropped; nothing else may follow
// the digits):
//   DOOR32.SYS    name 6 or 7,   time 9 (minutes, or seconds when the
//                 reader is told the BBS writes seconds there)
//   DOOR.SYS      name 10 or 36, time 18 (seconds) or else 19 (minutes)
//   DORINFOx.DEF  name 7 or 8,   time 12 (minutes)
//   CHAIN.TXT     name 2 or 3,   time 16 (seconds)
// Every other line is optional: when it is absent or unreadable its field
// keeps the default given in DropInfo.  Numbers in optional lines are read
// from the start of the line ("38400 BAUD,N,8,1" gives 38400).
//
// DOOR.SYS line 18 is taken over line 19, except when line 18 sits at the
// 16-bit limit (32767 seconds, where some BBSes cap it) and line 19 says
// more.

#ifndef VORNIX_TOOLKIT_DROPFILE_H_
#define VORNIX_TOOLKIT_DROPFILE_H_

#include <string>

namespace odk {

enum class DropKind { kDoor32, kDoorSys, kDorinfo, kChain };

// What DOOR32.SYS line 9 counts: minutes, as the format says, or seconds,
// as WWIV writes it.
enum class Door32Time { kMinutes, kSeconds };

// What a drop file says about the caller and the line.
struct DropInfo {
  DropKind kind = DropKind::kDoor32;
  std::string path;          // the file that was read ("" from parse_drop_file)

  // DOOR32.SYS: 0 local/stdio, 1 serial, 2 socket (any other value reads as
  // -1); -1 for the other kinds.
  int comm_type = -1;
  long comm_handle = -1;     // DOOR32.SYS line 2; -1 when absent or negative
  // Serial port number, 0 = COM1; -1 when the file says local (COM0, 0) or
  // names no port.  DOOR32.SYS names none: 0 for comm type 1, else -1.
  int port = -1;
  long baud = 0;             // 0 when absent or local ("KB")

  std::string system_name;   // the BBS's name ("" when the kind has none)
  std::string sysop_name;
  std::string real_name;     // the caller's real name
  std::string alias;         // the caller's handle ("" when the kind has none)

  long seconds_left = 0;     // time left, clamped to 0 .. 32767 * 60
  // DOOR32.SYS: 1 and 4 (most graphics) set ansi, 2 sets avatar only, 3 sets
  // rip only (the toolkit sends ANSI to RIP callers).  The other kinds only
  // know ANSI.
  bool ansi = false;
  bool avatar = false;
  bool rip = false;
  // 24 when the file does not say or says 0 or less; else clamped to 5..255.
  int screen_length = 24;
  int node = 0;              // 0 when the file does not say; at most 32767
};

// Parses the text of a drop file of the given kind.  `dorinfo_node` is the
// node taken from a DORINFOx.DEF file name (0 when unknown).  System and
// sysop names are cut to 40 bytes; the caller's names are kept whole.
// Returns true and fills *info (path left empty) on success.  Returns false,
// with a one-line reason naming the kind and the line in *error, when a
// required line is missing or malformed; *info is then untouched.
bool parse_drop_file(DropKind kind, const std::string& text, int dorinfo_node,
                     DropInfo* info, std::string* error,
                     Door32Time door32_time = Door32Time::kMinutes);

// Tells the kind of a drop file from its file name (no directory part),
// without regard to letter case.  For DORINFOx.DEF, *dorinfo_node gets the
// node x names: 1 to 9; 0 is node 10; an upper-case letter counts on from
// A = 10 (so A to F are hexadecimal, as are names of two to four hex digits
// such as DORINFO1F.DEF = 31); a lower-case letter after an upper-case
// "DORINFO" counts from a = 11, while an all-lower-case name reads a to f as
// hex (a = 10).  *dorinfo_node is 0 for the other kinds.  Returns false for
// any other name.
bool drop_file_kind(const std::string& file_name, DropKind* kind,
                    int* dorinfo_node);

// Finds and reads the drop file.  `where` is a directory (searched for
// DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, CHAIN.TXT in that order, names
// matched without regard to case, with or without a trailing slash), the
// path of a drop file itself (its kind told by its name; when it does not
// exist as written, the same name in another letter case is taken), or
// empty for the current directory.  Among several DORINFOx.DEF files
// DORINFO1.DEF is taken first, else the lowest name.  Only regular files
// count.  Returns true and fills *info, its path included.  Returns false
// with a one-line reason naming the file in *error when nothing is found,
// the file cannot be read, its name is not one we know, or parse_drop_file
// refuses it.
bool read_drop_file(const std::string& where, DropInfo* info, std::string* error,
                    Door32Time door32_time = Door32Time::kMinutes);

// The caller's name as the door should show it: the alias when there is one
// and real names are not asked for, else the real name, falling back to the
// other when the chosen one is empty; cut to 35 bytes, trailing blanks of
// the cut dropped.
std::string drop_caller_name(const DropInfo& info, bool use_real_name);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_DROPFILE_H_
