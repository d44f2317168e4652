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

// Main-menu commands.
void Load_Database();   // L: owner directory
void Create();          // C: create a listing
void Edit_Listing();    // E: edit a listing
void View_Files();      // V: view a listing by number
void Search_User();     // S: search an owner
void Request_File();    // R: request a file
void File_Menu();       // F: the file menu
void View_Slips();      // Y: your return slips
void Help();            // H: help
void Info();            // I: information

// The file menu's help (F inside the file menu).
void File_Help();

// Log-in scans.
void Read_Requests();
void Request_SlipsFunc(const char* user_name);

#endif  // VORNIX_DOOR_VORNIX_H_
