// The operations behind Create Listing and Edit Listing.  Slot numbers
// count from 0; the caller is the toolkit's od_control.user_name.

#ifndef VORNIX_DOOR_LISTING_COMMANDS_H_
#define VORNIX_DOOR_LISTING_COMMANDS_H_

// Create Listing (create.cc).
void Creat1st();    // makes VNX.DAT with the caller as owner 1
void Check_Data();  // greets the caller's entry, or offers a new one
void Add_Record();  // gives the caller the first empty slot

// Edit Listing (edit_listing.cc), for the caller's own slot.
void CreateList(int slot);  // starts the list file with its header
void Add_Files(int slot);   // the add-files dialogue
void Reset_Data(int slot);  // the list is killed: its file count goes to 0

// Prints "\n\r Press any key to continue..." and waits for a key.
void press_any_key();

#endif  // VORNIX_DOOR_LISTING_COMMANDS_H_
