// Operations whose commands are not built yet: each does nothing and
// returns to its caller.

#include "door/vornix.h"

