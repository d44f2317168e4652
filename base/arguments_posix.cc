#include "base/arguments.h"

// The words are the bytes the caller passed, which is what a path is here.
void take_utf8_arguments(int*, char***) {}
