// Chat between the sysop and the caller.
//
// Both typists write on the same screen, each in a colour of their own:
// the sysop in od_control.chat_sysop_col, the caller in chat_user_col (a
// colour whose text would be invisible, its foreground the same as its
// background, gives way to the toolkit's default: 12 for the sysop, 15 for
// the caller).  Enter starts a new line, Backspace erases, and a word that
// would run past column 79 moves to the next line whole.  The chat runs
// until the sysop ends it; the caller cannot leave it, but the usual checks
// (carrier, time, signals) still end the session from inside it.  The
// sysop's typing counts as activity, so a caller who only reads is not
// taken for idle.

#ifndef VORNIX_TOOLKIT_CHAT_H_
#define VORNIX_TOOLKIT_CHAT_H_

namespace odk {

// Runs a chat to its end: logs the chat's start, shows the caller that the
// sysop is here, takes the caller's keys, and returns once chat_end() has
// been called (by whoever feeds the sysop's side, from inside the waits).
// Logs the chat's end.  Does nothing when a chat already runs.
void chat_run();

// True while a chat runs.
bool chat_active();

// A key the sysop typed (a CP437 byte, '\r' for Enter, 8 for Backspace);
// ignored when no chat runs.  Its echo waits for the next flush().
void chat_sysop_key(int key);

// Ends the running chat; chat_run() returns at its next turn.
void chat_end();

// The attribute `attribute` stands for in chat: `fallback` when its text
// would be invisible.
int chat_colour(int attribute, int fallback);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_CHAT_H_
