// A console of the sysop's, played by a test on the session's socket:
// connecting, and the frames of the console's protocol.

#ifndef VORNIX_TESTS_SUPPORT_CONSOLE_PEER_H_
#define VORNIX_TESTS_SUPPORT_CONSOLE_PEER_H_

#include <string>

namespace support {

// Connects to the console socket at `path`; -1 on failure (errno kept).
int raw_connect(const std::string& path);

// One console frame: type, 16-bit little-endian length, payload.
std::string frame(char type, const std::string& payload);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_CONSOLE_PEER_H_
