// Info: the credits screen, the same for every caller.

#include "door/vornix.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kColumn = 23;

// Puts the cursor at `row`, `column`.  A terminal that cannot place the
// cursor gets line breaks and blanks instead, so each line still stands on
// its own; *row_now is where such a terminal is (1 after the clear).
void move_to(int row, int column, int* row_now) {
  if (od_control.user_ansi || od_control.user_rip || od_control.user_avatar) {
    od_set_cursor(row, column);
    return;
  }
  for (; *row_now < row; ++*row_now) od_printf("\n\r");
  od_printf("%*s", column - 1, "");
}

}  // namespace

void Info() {
  int row_now = 1;
  od_clr_scr();
  od_set_attrib(7);
  move_to(7, kColumn, &row_now);
  od_printf("                VNX");
  move_to(8, kColumn, &row_now);
  od_printf("     Vornix v1.00");
  move_to(9, kColumn, &row_now);
  od_printf("  Vornix is free software; (C) its authors");
  move_to(10, kColumn, &row_now);
  od_printf("   Written by the Vornix developers");
  od_set_attrib(8);
  move_to(14, kColumn, &row_now);
  od_printf("    Press Any Key To Continue.");
  od_get_key(true);
}
