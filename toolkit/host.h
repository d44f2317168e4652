// What the BBS that started the door expects of it beyond the drop file,
// told by the environment the BBS gives its doors and by the drop file.
//
//   Synchronet (SBBSNODE names its node directory, with a trailing slash)
//     does the telnet work on the socket it hands over, and drops the
//     caller after the door exits only when the door has left hangup.now in
//     the node directory: closing or shutting down the line returns the
//     caller to the BBS's menu.
//   WWIV (WWIV_INSTANCE set) writes seconds on DOOR32.SYS line 9, the
//     minutes line.
//   Mystic (DOOR32.SYS line 4 begins with "Mystic"; nothing in the
//     environment names it) runs the door on its node's pty.  Its server
//     undoes telnet on the caller's bytes but does not double 0xFF on the
//     door's, so the door doubles 0xFF on the way out.  Closing the pty
//     only returns the caller to Mystic's menu: what drops the caller is
//     a shutdown of the caller's own telnet socket, which the door
//     inherits without the drop file naming it.

#ifndef VORNIX_TOOLKIT_HOST_H_
#define VORNIX_TOOLKIT_HOST_H_

#include <string>

#include "base/status.h"
#include "toolkit/dropfile.h"

namespace odk {

// True under Synchronet.
bool host_is_synchronet();

// True when the drop file names Mystic as the BBS that wrote it.
bool host_is_mystic(const DropInfo& drop);

// What DOOR32.SYS line 9 counts under this BBS.
Door32Time host_door32_time();

// Looks among the inherited descriptors above 2 for the caller's own
// socket: the one connected TCP stream socket (IPv4 or IPv6) that is not
// listening and is not the line itself (`line_in`, `line_out`).  Reads
// only; changes no descriptor.  Returns it, or -1 with a one-line reason
// in *why when there is none or more than one (then none may be taken for
// the caller's).
int find_callers_socket(int line_in, int line_out, std::string* why);

// From now on ask_host_to_hang_up() drops the caller by shutting `fd`
// down both ways (-1: not).
void hang_up_through_socket(int fd);

// Asks the BBS to drop the caller: under Synchronet creates hangup.now in
// the node directory (acted on once the door has exited); where a socket
// was given to hang_up_through_socket(), shuts it down; elsewhere does
// nothing.  OK when done or nothing was to be done; else the failure
// ("create PATH: reason", "shut down socket N: reason").
Status ask_host_to_hang_up();

}  // namespace odk

#endif  // VORNIX_TOOLKIT_HOST_H_
