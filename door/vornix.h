// The door's globals and operations, shared by its files.
#ifndef VORNIX_DOOR_VORNIX_H_
#define VORNIX_DOOR_VORNIX_H_

#include "common/records.h"

extern ConfigRecord Config;

void Read_Config();

#endif  // VORNIX_DOOR_VORNIX_H_
