// The local console's character set, as its locale names it.

#ifndef VORNIX_BASE_LOCALE_H_
#define VORNIX_BASE_LOCALE_H_

// Takes the character-type locale from the environment (LC_ALL, LC_CTYPE,
// LANG) and tells whether its character set is UTF-8 ("UTF-8" or "utf8",
// any letter case).  False when the environment names no locale or one
// the system does not have.
bool locale_is_utf8();

#endif  // VORNIX_BASE_LOCALE_H_
