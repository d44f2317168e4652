// The door's globals and operations, shared by its files.  Every command
// takes no arguments and returns to the menu that called it.

#ifndef VORNIX_DOOR_VORNIX_H_
#define VORNIX_DOOR_VORNIX_H_

#include "common/records.h"

// The image of VNXCFG.DAT, read once at start-up.
extern ConfigRecord Config;

// Configuration (config.cc).
void Read_Config();

// Session (main.cc, menu.cc).
void Run_Main();

// Log-in scans.
void Read_Requests();
void Request_SlipsFunc(const char* user_name);

#endif  // VORNIX_DOOR_VORNIX_H_
