// The BBS's wishes, read from the environment; Synchronet's hang-up file.

#include "toolkit/host.h"

#include <cstdlib>
#include <string>

#include "toolkit/handles_win32.h"

namespace odk {

bool host_is_synchronet() {
  const char* node_dir = std::getenv("SBBSNODE");
  return node_dir != nullptr && node_dir[0] != '\0';
}

Door32Time host_door32_time() {
  return std::getenv("WWIV_INSTANCE") != nullptr ? Door32Time::kSeconds : Door32Time::kMinutes;
}

// Mystic's node pty and its inherited caller socket are the Linux
// server's; no socket is looked for here.
int find_callers_socket(int, int, std::string* why) {
  *why = "no inherited socket is looked for on this system";
  return -1;
}

void hang_up_through_socket(int) {}

Status ask_host_to_hang_up() {
  if (!host_is_synchronet()) return Status();
  std::string path = std::getenv("SBBSNODE");
  if (path.back() != '/' && path.back() != '\\') path += '\\';
  path += "hangup.now";
  // Only its being there counts: an empty file, never truncated; a link
  // by that name is not followed.
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return Status::failure("create " + path + ": " + error_text(GetLastError()));
  }
  CloseHandle(h);
  return Status();
}

}  // namespace odk
