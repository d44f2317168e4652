// Operations whose commands are not built yet: each does nothing and
// returns to its caller.

#include "door/vornix.h"

void Run_Main() {}
void Read_Requests() {}
void Request_SlipsFunc(const char*) {}
