/*
 * Builds the global control record during static initialization; fields not named here keep their
 * value-initialized state.
 */
#include "toolkit/toolkit.h"

OdControl od_control = [] {
  OdControl c{};
  c.user_screen_length = 24;
  c.inactivity_seconds = 300;
  c.errorlevel_carrier = 1;
  c.errorlevel_hangup = 2;
  c.errorlevel_time = 3;
  c.errorlevel_inactivity = 4;
  c.errorlevel_sysop_return = 5;
  c.errorlevel_fatal = 0;
  return c;
}();
