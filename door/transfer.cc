/*
 * Lets the caller pick a protocol and drives DSZ with it. The key chosen goes, in the case typed,
 * into a command line, which then runs either through the test hook, when one is set, or as a
 * spawned program.
 */
#include "door/transfer.h"



#include "base/text.h"
#include "door/display.h"
#include "toolkit/toolkit.h"

namespace {

TransferHook g_hook = nullptr;

std::string dsz_line(char direction, char protocol, const std::string& file_name) {
  // Joined from the left, so both chars are appended to a string, not added as numbers. Port 0,
  // 'r', 'z' and A.ZIP give "dsz port 1 rz A.ZIP".
  return "dsz port " + std::to_string(od_control.port + 1) + " " + direction + protocol + " " +
         file_name;
}

}  // namespace

char choose_protocol(const char* plain_title) {
  if (colour_caller()) {
    od_printf("\n\r\n\r `bright white`...`bright blue`Transfer Protocols`bright white`...");
    od_printf(
        "\n\r `bright blue`[`bright white`X`bright blue`] `bright yellow`XModem   `bright "
        "blue`[`bright white`Y`bright blue`] `bright yellow`YModem");
    od_printf(
        "\n\r `bright blue`[`bright white`Z`bright blue`] `bright yellow`ZModem   `bright "
        "blue`[`bright white`A`bright blue`] `bright yellow`Abort \n\r");
    od_printf("\n\r `bright yellow`Enter Protocol`bright white`:`bright blue`");
  } else {
    od_set_attrib(11);
    od_printf("%s", plain_title);
    od_set_attrib(15);
    od_printf("\n\r [X] XModem   [Y] YModem");
    od_printf("\n\r [Z] ZModem   [A] Abort \n\r");
    od_set_attrib(11);
    od_printf("\n\r Enter Protocol:");
  }
  for (;;) {
    int key = od_get_key(true);
    // Echoed before it is checked, so a refused key shows too. Only the echo is in capitals: code
    // that tests the returned key must accept both cases, as Upload does for 'a' and 'A'.
    od_putch(ascii_upper(static_cast<char>(key)));
    switch (key) {
      case 'x': case 'X': case 'y': case 'Y': case 'z': case 'Z': case 'a': case 'A':
        return static_cast<char>(key);
      default:
        break;
    }
  }
}

std::string dsz_receive_line(char protocol, const std::string& file_name) {
  return dsz_line('r', protocol, file_name);
}

std::string dsz_send_line(char protocol, const std::string& file_name) {
  return dsz_line('s', protocol, file_name);
}

bool run_dsz(const std::string& command_line) {
  // The hook's answer is returned as the transfer's result, and nothing is spawned.
  if (g_hook != nullptr) return g_hook(command_line);
  return od_spawn(command_line.c_str());
}

bool caller_is_sysop() { return same_ignoring_case(od_control.user_name, od_control.sysop_name); }

void set_transfer_hook(TransferHook hook) { g_hook = hook; }
