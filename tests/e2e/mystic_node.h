// Mystic 1.10's telnet node as measured, for the door run from a `D3` menu
// command: MIS holds the caller's accepted telnet socket and relays it to
// the node's pty; the door runs as `/bin/sh -c "COMMAND"` in Mystic's own
// directory with the pty (cooked, window size 0x0) as descriptors 0, 1
// and 2, and it inherits MIS's listening socket and the caller's socket,
// which DOOR32.SYS does not name.  The drop file is `door32.sys` in the
// node's temporary directory, LF lines, line 4 "Mystic 1.10 A38".
//
// The relay (a thread beside the test) undoes telnet on the caller's
// bytes (IAC IAC is 0xFF, commands are dropped, CR LF and CR NUL pass as
// sent) in a buffer of 16,383 bytes, reading the caller into what is free
// of it and handing the pty at most 8,192 bytes each time it has read, the
// rest waiting for the caller's next bytes; the door's bytes go to the caller
// as they are, 0xFF not doubled.  The test plays the caller's telnet
// client, which takes IAC and the byte after it as a command.

#ifndef VORNIX_TESTS_E2E_MYSTIC_NODE_H_
#define VORNIX_TESTS_E2E_MYSTIC_NODE_H_

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace e2e {

struct MysticSetup {
  std::string door_dir;                // where the wrapper script changes to
  std::string extra_args;              // after %P in the command
  std::vector<std::string> env;        // "NAME=value", added to MIS's own
  int minutes = 60;                    // DOOR32.SYS line 9
  std::string bbs = "Mystic 1.10 A38"; // DOOR32.SYS line 4
  bool drop_file = true;               // false: %P holds no door32.sys
  // Another caller's connected TCP socket leaks into the door as well.
  bool second_caller = false;
};

class MysticNode {
 public:
  explicit MysticNode(const MysticSetup& setup);
  ~MysticNode();
  MysticNode(const MysticNode&) = delete;
  MysticNode& operator=(const MysticNode&) = delete;

  // The caller types `keys` (coded by the caller's telnet client).
  void send(const std::string& keys);
  // Waits until `text` has reached the caller's screen (colour and cursor
  // sequences left out) after the mark; moves the mark past it.
  bool expect(const std::string& text, int ms = 10000);
  // What reached the caller's screen (telnet undone as the caller's client
  // undoes it), and the bytes on the caller's connection.
  const std::string& screen() const { return screen_; }
  const std::string& wire() const { return wire_; }
  // The bytes on the caller's connection after the last `text` in them
  // (a transfer program takes what the test read ahead of it).
  std::string wire_after(const std::string& text) const;

  // Waits for the door's end, reading the caller's connection meanwhile:
  // its exit status, or -1 (killed) after `ms`.
  int wait_exit(int ms = 20000);
  // Whether the caller's connection ends (end of file) within `ms`.
  bool caller_dropped(int ms);
  // Whether MIS's listening socket still takes a caller, and the other
  // inherited descriptor still carries bytes both ways.
  bool others_untouched();

  // The caller's end of the connection, for a transfer program.
  int caller_fd() const { return caller_; }
  pid_t pid() const { return pid_; }
  // The pty's modes now, and as they were when the door's first byte came.
  termios modes() const;
  const termios& modes_at_first_byte() const { return first_modes_; }
  const termios& modes_at_start() const { return start_modes_; }
  // The node's temporary directory (%P) and Mystic's own (the cwd).
  const std::string& node_temp() const { return temp_.path(); }

 private:
  void relay();
  void read_caller(int ms);

  support::TempDir mystic_dir_;
  support::TempDir temp_;
  int listener_ = -1;
  int caller_ = -1;       // the caller's client end
  int mis_ = -1;          // MIS's accepted socket
  int other_ = -1;        // the second caller's accepted socket
  int other_client_ = -1;
  int side_[2] = {-1, -1};  // a descriptor that is no socket of the caller's
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = -2;
  termios start_modes_{};
  termios first_modes_{};
  std::atomic<bool> first_seen_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::string screen_;
  std::string wire_;
  std::size_t mark_ = 0;
  int client_state_ = 0;  // the caller's client's telnet decoding
  bool caller_closed_ = false;
};

// Undoes telnet as Mystic's server and a caller's client do: IAC IAC is
// 0xFF, IAC and a command byte (with the option byte after WILL, WONT,
// DO, DONT; everything up to IAC SE after SB) are dropped; nothing else
// changes.  *state (0 at first) carries a command split between calls.
std::string undo_telnet(const std::string& bytes, int* state);

}  // namespace e2e

#endif  // VORNIX_TESTS_E2E_MYSTIC_NODE_H_
