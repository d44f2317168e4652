// Load Listings: tells the caller whether the owner directory can be read.

#include "door/display.h"
#include "door/owner_directory.h"
#include "door/vornix.h"
#include "toolkit/toolkit.h"

void Load_Database() {
  if (load_owner_directory() == TableRead::kOk) {
    od_printf("\n\r Searching...");
    od_printf("\n\r Database Loaded...");
    od_sleep(400);
    return;
  }
  if (colour_caller()) {
    od_printf("\n\r `bright white`No Records Exist...`white`!!!");
    od_sleep(3000);
  } else {
    od_printf("\n\r No Records Exist...");
  }
}
