// The local console's character set.

#ifndef VORNIX_BASE_LOCALE_H_
#define VORNIX_BASE_LOCALE_H_

// Whether the local console's character set is UTF-8.  On a POSIX system
// the character-type locale from the environment (LC_ALL, LC_CTYPE, LANG)
// says so ("UTF-8" or "utf8", any letter case); false when the
// environment names no locale or one the system does not have.  On
// Windows the console's output code page says so (65001); false without a
// console.
bool locale_is_utf8();

#endif  // VORNIX_BASE_LOCALE_H_
