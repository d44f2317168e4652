// File transfers through the transfer program DSZ: the protocol choice
// shown before an upload or a download, the two command lines, and the
// run itself.

#ifndef VORNIX_DOOR_TRANSFER_H_
#define VORNIX_DOOR_TRANSFER_H_

#include <string>

// Shows the protocol choice (XModem, YModem, ZModem, Abort) with
// `plain_title` as the plain form's first line, then reads keys, each
// echoed in capitals, until one of x, y, z or a in either case comes.
// Returns that key as typed.
char choose_protocol(const char* plain_title);

// "dsz port N rX FILE" (receive) or "dsz port N sX FILE" (send): N is the
// serial port number plus 1, X the protocol key as typed.
// REQUIRES: `file_name` passed check_traffic_name, so the line splits into
// exactly these five words.
std::string dsz_receive_line(char protocol, const std::string& file_name);
std::string dsz_send_line(char protocol, const std::string& file_name);

// Runs a DSZ command line on the caller's line.  True exactly when the
// program reported a whole transfer.
bool run_dsz(const std::string& command_line);

// Whether the caller is the sysop (names compared without regard to
// case), who moves files locally and gets no transfer.
bool caller_is_sysop();

// For tests: runs instead of the program.
using TransferHook = bool (*)(const std::string& command_line);
void set_transfer_hook(TransferHook hook);

#endif  // VORNIX_DOOR_TRANSFER_H_
