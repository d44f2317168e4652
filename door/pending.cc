// Operations whose commands are not built yet: each does nothing and
// returns to its caller.

#include "door/vornix.h"

// Requests and slips.
void Request_File() {}
void File_Menu() {}
void View_Slips() {}
void Read_Requests() {}
void Request_SlipsFunc(const char*) {}

