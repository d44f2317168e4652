// Operations whose commands are not built yet: each does nothing and
// returns to its caller.

#include "door/vornix.h"

// Session and listings.
void Run_Main() {}
void Load_Database() {}
void Create() {}
void Edit_Listing() {}
void View_Files() {}
void Search_User() {}
