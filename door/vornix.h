// The door's globals and operations, shared by its files.  Every command
// takes no arguments and returns to the menu that called it.

#ifndef VORNIX_DOOR_VORNIX_H_
#define VORNIX_DOOR_VORNIX_H_

#include <string>

#include "base/status.h"
#include "common/records.h"

// The image of VNXCFG.DAT, read once at start-up.
extern ConfigRecord Config;

// Configuration (config.cc).  Read_Config fills Config and the toolkit's
// colours from VNXCFG.DAT, and turns the caller away (errorlevel 20) when
// it cannot be read; load_config does the same work without a word to
// the caller and returns why it could not.
void Read_Config();
Status load_config();

// Session (main.cc, menu.cc).
[[noreturn]] void Run_Main();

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

// Requests (request_file.cc): records requests to the owner of directory
// slot `ownerSlot` (0 to 14) while the caller asks for another.
void Write_Request(int ownerSlot);
// Looks for `name` in the working directory and offers its download: 0
// when it is there, 1 when not.
int Scan(const char* name);

// Answers request `slot` of REQUESTS.DAT (upload.cc).
void Upload(const char* fileName, const char* requester, int slot);

// Sends `fileName` to the caller (download.cc): mode 'G' for the file of
// return slip `slot`, mode 'H' for a file the search found (`slot` unused).
void Download(int slot, const char* fileName, char mode);
// The working directory's absolute path.
std::string current_directory();

#endif  // VORNIX_DOOR_VORNIX_H_
