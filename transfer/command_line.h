// dsz's command line and environment, read into one transfer request.
//
//   dsz port N sX FILE   sends FILE to the caller
//   dsz port N rX FILE   receives a file from the caller into FILE
//
// "port" and X in either case; X is x, y or z (XModem, YModem, ZModem); N
// is a number, accepted for the door's command line and otherwise unused.
// From the environment: VNX_LINE (telnet, raw or local; unset or empty is
// raw) says whether the line needs the telnet coding, VNX_LINE_HOSTED=1
// that a BBS relays it and may change bytes on it, VNX_LINE_DOUBLE_FF=1
// that every 0xFF toward the caller is to be doubled although the
// caller's bytes come without telnet coding, VNX_DSZ_IDLE and
// VNX_DSZ_LIMIT the idle and overall limits in whole seconds (the
// defaults when unset, not a number or 0; a week at most), VNX_DSZ_ENGINE
// the engine ("lrzsz" the lrzsz programs; anything else, or unset, dsz's
// own),
// VNX_STATUS_FD the descriptor of a status pipe for progress lines, PATH
// where lrzsz's programs are looked for (the system's default when unset
// or empty).

#ifndef VORNIX_TRANSFER_COMMAND_LINE_H_
#define VORNIX_TRANSFER_COMMAND_LINE_H_

#include <functional>
#include <string>

#include "transfer/transfer.h"

namespace dsz {

// How dsz is called, for messages about a bad command line.
extern const char kUsage[];

// A variable of the environment by name; nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;

// Reads the arguments after the program's name (`args`, `count` of them)
// and the environment into *request.  False with a one-line *problem when
// the arguments or VNX_LINE are not ones dsz takes.
bool read_command_line(const char* const* args, int count, const Environment& env,
                       TransferRequest* request, std::string* problem);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_COMMAND_LINE_H_
