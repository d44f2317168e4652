// Toolkit operations not built yet.

#include "toolkit/opendoor.h"

bool od_list_files(const char*) { return false; }
void od_page() {}
