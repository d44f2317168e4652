// The session's side of the sysop's console.
//
// Every running session listens on a Unix-domain socket of its own,
// "nodeN.sock" in console::socket_dir() (see console_protocol.h), so that
// the sysop can attach with `vnx -watch N` from any terminal.  A console
// sees everything the caller sees (the screen since the last clear is
// replayed when it attaches), the caller's name and time left, and whether
// the caller is paging; it can chat with the caller, give or take time,
// end the call or send the caller back to the BBS.  A page (od_page) rings
// every console attached and every one that attaches while it rings; the
// first to press its chat key answers, and the chat runs inside the page.
// In a local session the page also rings the local console's bell.
//
// Only consoles run by the door's own user are served: the directory is
// closed to everyone else and the peer's user id is checked again on the
// socket.  A socket file left behind by a crashed session is replaced; a
// live session already on the same node makes this one listen on
// "nodeN.PID.sock" instead.  Consoles are served inside the toolkit's
// waits and never block the door: a console that stops reading falls
// behind by at most kMaxBehind bytes and is then dropped; one that sends
// garbage is dropped at once.  At most kMaxConsoles are attached at a time.

#ifndef VORNIX_TOOLKIT_SYSOP_CONSOLE_H_
#define VORNIX_TOOLKIT_SYSOP_CONSOLE_H_

#include <cstddef>

namespace odk {

constexpr int kMaxConsoles = 4;
constexpr std::size_t kMaxBehind = 1 << 20;

// Starts listening (called once by od_init, after the line is open).  When
// the socket cannot be had, the session runs on without a console and the
// session log says why.
void console_start();

// Tells attached consoles that the session ends with `errorlevel`, and
// removes the socket.  Called by od_exit.
void console_stop(int errorlevel);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_SYSOP_CONSOLE_H_
