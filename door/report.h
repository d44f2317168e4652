// The sysop's report: `vnx -report`, run in the door's directory, prints
// every open request and return slip with its age in days, requester and
// owner, and whether its file is here and how big, then the totals:
// requests open, files waiting, bytes held and the oldest record.  Plain
// text, for a terminal or a log or mail from cron.  Like the log-on
// notice it changes nothing and takes no lock.

#ifndef VORNIX_DOOR_REPORT_H_
#define VORNIX_DOOR_REPORT_H_

// Prints the report on standard output.  Returns the exit status: 0, or 1
// when a table could not be read or is damaged (the report says which and
// why, and shows what it could read) or VNXCFG.DAT cannot be read, which
// means this is not the door's directory (a line on standard error, no
// report).
int Sysop_Report();

#endif  // VORNIX_DOOR_REPORT_H_
