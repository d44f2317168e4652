// placeholder until the attribute module lands
#include "toolkit/attr.h"
bool parse_colour_code(const char*, int, int*) { return false; }
std::string ansi_attr_change(int, int) { return ""; }
std::string avatar_attr_change(int, int) { return ""; }
