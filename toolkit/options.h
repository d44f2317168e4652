// The toolkit's command-line options, as od_parse_cmd_line read them.

#ifndef VORNIX_TOOLKIT_OPTIONS_H_
#define VORNIX_TOOLKIT_OPTIONS_H_

#include <string>

namespace odk {

struct Options {
  bool local = false;        // -local: the console is the caller
  int socket_fd = -1;        // -socket N
  bool stdio = false;        // -stdio
  std::string serial;        // -serial DEVICE
  int connect_port = 0;      // -connect PORT
  int telnet = -1;           // -telnet 1, -raw 0, -1: decide by the BBS
  bool real_name = false;    // -realname
  int utf8 = -1;             // -utf8 1, -cp437 0, -1: the default
};

Options& options();

}  // namespace odk

#endif  // VORNIX_TOOLKIT_OPTIONS_H_
