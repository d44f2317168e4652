// The log-on notice: `vnx -notice`, run by the BBS at each caller's
// log-on with the same drop file and line as a session.  It tells the
// caller, in two or three lines, how many requests wait for files the
// caller owns and which files the caller asked for are here to download,
// so a caller who never opens the door still learns that something waits
// there.  When nothing waits it sends nothing at all.
//
// It is a reader that changes nothing: it writes no data file and takes
// no lock, so it never waits for a node that is writing a table, and it
// never slows or breaks a log-on.  Whatever goes wrong (no drop file, no
// configuration, a table that cannot be read or is damaged, a bad command
// line) is told to the sysop alone, and the exit status is 0 whatever
// happens.

#ifndef VORNIX_DOOR_NOTICE_H_
#define VORNIX_DOOR_NOTICE_H_

#include <string>
#include <vector>

#include "common/records.h"

// What waits in the tables for one caller.
struct Tidings {
  int requests = 0;                // requests to the caller, as owner
  std::vector<std::string> ready;  // files the caller asked for that are here, each once
  bool empty() const { return requests == 0 && ready.empty(); }
};

// What waits for `caller` in REQUESTS.DAT's image `requests` and
// SLIPS.DAT's `slips` (kSlipSlots records each).  Names match without
// regard to letter case, as the door's own scans match them; a return
// slip counts only while its file is here for the download to find.
Tidings tidings_for(const std::string& caller, const SlipRecord* requests,
                    const SlipRecord* slips);

// The ready files as the notice names them, "A.ZIP, B.ZIP.", in at most
// `width` columns: the names that do not fit are counted, "A.ZIP and 4
// more.".  The first name is always given.
std::string file_list(const std::vector<std::string>& files, std::size_t width);

// Runs the notice for the drop file and line the command line names (the
// session's own options, -notice taken out) and exits with status 0.
[[noreturn]] void Log_On_Notice(int argc, char** argv);

#endif  // VORNIX_DOOR_NOTICE_H_
