// Toolkit operations not built yet.

#include "toolkit/opendoor.h"

