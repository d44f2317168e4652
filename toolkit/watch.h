// The sysop's console: attaches from a terminal to a running session's
// socket (see sysop_console.h) and gives the sysop the seat at the
// caller's side.
//
//   vnx -watch          attach to the one session running, or list them
//   vnx -watch NODE     attach to the session on node NODE
//   vnx -watch PATH     attach to the session listening on socket PATH
//
// The screen shows what the caller sees (CP437 shown right on a UTF-8
// terminal, AVATAR turned into ANSI), and the bottom line who is on, the
// time left and the keys:
//   C or A   chat with the caller (answers a page)
//   + / -    give or take 5 minutes
//   H        end the call: errorlevel 2, the line dropped (asks first)
//   R        return the caller to the BBS: errorlevel 5 (asks first)
//   Q        detach; the session goes on as before
// In chat everything typed goes to the caller; ESC ends the chat.

#ifndef VORNIX_TOOLKIT_WATCH_H_
#define VORNIX_TOOLKIT_WATCH_H_

// Runs the console for the arguments after "-watch" in argv.  Returns the
// exit status: 0 after a detach or the session's end, 1 when no session
// could be attached (the reason on standard error).
int od_watch_main(int argc, char** argv);

#endif  // VORNIX_TOOLKIT_WATCH_H_
