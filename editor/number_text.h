// Numbers as the sysop types them at the editor's prompts.

#ifndef VORNIX_EDITOR_NUMBER_TEXT_H_
#define VORNIX_EDITOR_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

// A decimal number: an optional sign and at least one digit, nothing else.
// Magnitudes beyond a billion come back as a billion with their sign, so
// that any range check on the result still holds.  False for anything else.
bool parse_decimal(const std::string& word, long* value);

// A hexadecimal number: an optional "0x" or "0X", then at least one digit
// 0-9, a-f or A-F, nothing else.  *low_byte gets the low 8 bits of its
// value.  False for anything else.
bool parse_hex_low_byte(const std::string& word, uint8_t* low_byte);

#endif  // VORNIX_EDITOR_NUMBER_TEXT_H_
