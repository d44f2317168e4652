// Reading the drop files that BBSes write: DOOR32.SYS, DOOR.SYS (52-line
// and short forms), DORINFOx.DEF and CHAIN.TXT.
//
// Lines may end in CR LF, LF or a mix; blanks around a value are trimmed;
// surplus trailing lines are ignored and missing ones read as absent.
// Values are read as the BBS wrote them and clamped to their fields.

#ifndef VORNIX_TOOLKIT_DROPFILE_H_
#define VORNIX_TOOLKIT_DROPFILE_H_

#include <string>

enum class DropKind { kDoor32, kDoorSys, kDorinfo, kChain };

// What a drop file says about the caller and the line.
struct DropInfo {
  DropKind kind = DropKind::kDoor32;
  std::string path;          // the file that was read

  // DOOR32.SYS: 0 local/stdio, 1 serial, 2 socket; -1 for the other kinds.
  int comm_type = -1;
  long comm_handle = -1;     // DOOR32.SYS line 2
  int port = 0;              // serial port number, 0 = COM1; -1 local (COM0)
  long baud = 0;

  std::string system_name;   // the BBS's name ("" when the kind has none)
  std::string sysop_name;
  std::string real_name;     // the caller's real name
  std::string alias;         // the caller's handle ("" when the kind has none)

  long seconds_left = 0;     // time left, clamped to 0 .. 32767 * 60
  bool ansi = false;
  bool avatar = false;
  bool rip = false;
  int screen_length = 24;    // 24 when the file does not say
  int node = 0;              // 0 when the file does not say
};

// Parses the text of a drop file of the given kind.  `dorinfo_node` is the
// node taken from a DORINFOx.DEF file name (0 when unknown).  Returns false,
// with a one-line reason in *error, when a required line is missing or
// malformed.
bool parse_drop_file(DropKind kind, const std::string& text, int dorinfo_node,
                     DropInfo* info, std::string* error);

// Finds and reads the drop file.  `where` is a directory (searched for
// DOOR32.SYS, DOOR.SYS, DORINFOn.DEF / DORINFO1.DEF, CHAIN.TXT in that
// order, names matched without regard to case, with or without a trailing
// slash), the path of a drop file itself, or empty for the current
// directory.  Among several DORINFOx.DEF files DORINFO1.DEF is taken first.
// Returns false with a one-line reason in *error.
bool read_drop_file(const std::string& where, DropInfo* info, std::string* error);

// The caller's name as the door should show it: the alias when there is one
// and real names are not asked for, else the real name; cut to 35 bytes.
std::string drop_caller_name(const DropInfo& info, bool use_real_name);

#endif  // VORNIX_TOOLKIT_DROPFILE_H_
