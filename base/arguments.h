// The programs' command line, in UTF-8 on every system.
//
// Every path the programs open is read as UTF-8 (base/system_win32.h makes
// it the system's wide text on Windows).  There the C runtime hands `main`
// its words in the ANSI code page, which turns every letter the page
// lacks into '?' and the rest into bytes that are not UTF-8: a door
// directory named C:\BBS\Tür\Дверь could not be found.  The system keeps
// the command line as wide text, and the words are taken from it instead.

#ifndef VORNIX_BASE_ARGUMENTS_H_
#define VORNIX_BASE_ARGUMENTS_H_

// Replaces *argc and *argv, as `main` got them, with the command line's
// words in UTF-8, split as the C runtime splits them; where the system
// hands them over as UTF-8 already (Linux), they are left as they are.
// The new words live as long as the program.  Each program's `main` calls
// this first, once.
void take_utf8_arguments(int* argc, char*** argv);

#endif  // VORNIX_BASE_ARGUMENTS_H_
