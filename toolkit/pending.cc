// Toolkit operations not built yet.

#include "toolkit/opendoor.h"

bool od_spawn(const char*) { return false; }
