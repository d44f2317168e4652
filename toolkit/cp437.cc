// placeholder until the code page module lands
#include "toolkit/cp437.h"
void cp437_to_utf8(unsigned char c, std::string* out) { out->push_back(static_cast<char>(c)); }
uint32_t cp437_code_point(unsigned char c) { return c; }
unsigned char code_point_to_cp437(uint32_t) { return 0; }
bool Utf8Decoder::feed(unsigned char b, unsigned char* out) { *out = b; return true; }
