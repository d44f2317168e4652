// The door's two display styles.  Every prompt and screen exists in a
// colour form, shown to callers whose terminal takes ANSI or RIP, and a
// plain form, shown otherwise, most often after a stated attribute.
//
// The caller's texts, here and in every command and help screen, keep the
// door's historic wording byte for byte, spelling slips and stray
// apostrophes included ("Pauseing", "Recieved", "Takeing", "Procotols",
// "exist's", "Slip's"): callers, sysops' scripts and the tests know them
// as they are.  They are kept on purpose; do not correct them.

#ifndef VORNIX_DOOR_DISPLAY_H_
#define VORNIX_DOOR_DISPLAY_H_

// No attribute is set before the plain form.
constexpr int kNoAttr = -1;

// True when the caller gets the colour forms.
bool colour_caller();

// Prints the colour form, or sets `plain_attr` (unless kNoAttr) and prints
// the plain form.  Both are od_printf formats taking the same arguments.
void styled(int plain_attr, const char* plain_format, const char* colour_format, ...)
    __attribute__((format(printf, 3, 4)));

// Asks a one-key question: prints it as styled() does, waits for one of
// `keys` (either letter case; '\r' is Enter) and echoes the key as listed.
char ask(const char* keys, int plain_attr, const char* plain_format, const char* colour_format, ...)
    __attribute__((format(printf, 4, 5)));

#endif  // VORNIX_DOOR_DISPLAY_H_
