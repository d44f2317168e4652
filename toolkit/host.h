// What the BBS that started the door expects of it beyond the drop file,
// told by the environment the BBS gives its doors.
//
//   Synchronet (SBBSNODE names its node directory, with a trailing slash)
//     does the telnet work on the socket it hands over, and drops the
//     caller after the door exits only when the door has left hangup.now in
//     the node directory: closing or shutting down the line returns the
//     caller to the BBS's menu.
//   WWIV (WWIV_INSTANCE set) writes seconds on DOOR32.SYS line 9, the
//     minutes line.

#ifndef VORNIX_TOOLKIT_HOST_H_
#define VORNIX_TOOLKIT_HOST_H_

#include "base/status.h"
#include "toolkit/dropfile.h"

namespace odk {

// True under Synchronet.
bool host_is_synchronet();

// What DOOR32.SYS line 9 counts under this BBS.
Door32Time host_door32_time();

// Asks the BBS to drop the caller once the door has exited.  Under
// Synchronet creates hangup.now in the node directory; elsewhere does
// nothing.  OK when done or nothing was to be done; else the failure
// ("create PATH: reason").
Status ask_host_to_hang_up();

}  // namespace odk

#endif  // VORNIX_TOOLKIT_HOST_H_
