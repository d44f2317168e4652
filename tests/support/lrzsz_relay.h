// The caller's side of a file transfer: a real lrzsz program playing the
// caller's terminal program, joined to the door's (or dsz's) line through
// a small relay that runs beside the test.
//
// The relay passes bytes unchanged on a raw line.  On a telnet line it is
// the caller's telnet client: towards the door it doubles 0xFF; from the
// door it takes IAC IAC as 0xFF and drops other telnet commands.  A client
// out of BINARY mode also sends CR as CR NUL and mixes in telnet commands,
// option negotiations and sub-negotiations; it may take CR NUL from the
// door as CR.  The relay can also kill the program part-way through.

#ifndef VORNIX_TESTS_SUPPORT_LRZSZ_RELAY_H_
#define VORNIX_TESTS_SUPPORT_LRZSZ_RELAY_H_

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace support {

enum class Telnet {
  kNone,       // a raw line
  kBinary,     // a telnet client in BINARY mode: only 0xFF is coded
  kNotBinary,  // out of BINARY mode: CR NUL, and commands mixed in
};

// How the caller's telnet client answers the door's request for BINARY
// mode (IAC DO BINARY, IAC WILL BINARY).
enum class BinaryAnswer {
  kAsItIs,  // a client in BINARY mode agrees, one out of it refuses
  kAgree,   // agrees; a client out of BINARY mode then sends CR bare
  kRefuse,
  kIgnore,  // never answers
};

struct RelayOptions {
  Telnet telnet = Telnet::kNone;
  BinaryAnswer binary = BinaryAnswer::kAsItIs;
  // A host between the door and the caller that rewrites every LF the door
  // sends as CR LF (ENiGMA does so to everything a door sends).
  bool lf_to_crlf = false;
  // With a telnet client: CR NUL from the door is taken as CR.
  bool strip_cr_nul = false;
  // Start the program only when the door's first bytes arrive, as a
  // terminal program starts its ZModem receiver on the sender's "rz\r".
  bool start_on_first_byte = false;
  // Kill the program (SIGKILL) once this many bytes have passed between it
  // and the door, either way; -1: never.  Nothing more passes after it.
  long kill_after = -1;
  // After the kill, also shut the line down (the caller hung up); else the
  // line stays open and silent.
  bool hang_up_on_kill = false;
  // Once the program has gone, read no more of the line: what the door
  // sends afterwards is left for the test's own reading of the line.
  bool hand_line_back = false;
  // Bytes the door sent that the test read before the program started;
  // they go to the program first.
  std::string already;
};

class LrzszRelay {
 public:
  // Starts `argv` (found on PATH) in `dir`; `line` is the caller's end of
  // the door's connection, which the relay uses until wait() returns.
  LrzszRelay(const std::vector<std::string>& argv, const std::string& dir, int line,
             const RelayOptions& options = RelayOptions());
  ~LrzszRelay();
  LrzszRelay(const LrzszRelay&) = delete;
  LrzszRelay& operator=(const LrzszRelay&) = delete;

  // Waits for the program to end: its exit status, 128 + n for signal n,
  // or -1 when it had to be killed after `timeout_ms`.
  int wait(int timeout_ms = 60000);

  // Whether the program has ended, without waiting; wait() then returns
  // its status at once.
  bool ended();

  // After wait(): everything the door sent as it came off the line, the
  // same as the program received it (telnet undone), and the program's
  // standard error.  `already` counts as sent.
  const std::string& from_line() const { return from_line_; }
  const std::string& to_program() const { return to_program_; }
  const std::string& log() const { return log_; }

  // After wait(): whether the door sent a telnet command other than IAC IAC
  // and the negotiation of BINARY mode.
  bool stray_telnet_command() const { return stray_command_; }

  // After wait(): the BINARY negotiation the door sent, as "DO WILL ...".
  const std::string& binary_commands() const { return binary_commands_; }

 private:
  void relay();
  void towards_line(const std::string& got, std::string* to_line);
  void towards_program(const std::string& got, std::string* to_peer, std::string* to_line);
  // The client's answer to the door's `verb` BINARY, added to *to_line.
  void answer_binary(unsigned char verb, std::string* to_line);

  RelayOptions options_;
  pid_t pid_ = -1;
  int line_ = -1;
  int end_ = -1;  // the relay's end of the program's socket pair
  int err_ = -1;  // the program's standard error
  int go_ = -1;   // writing a byte here lets a waiting program start
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::string from_line_;
  std::string to_program_;
  std::string log_;
  bool stray_command_ = false;
  std::string binary_commands_;
  int status_ = -2;
  // The relay thread's own.
  enum Decode { kData, kCr, kIac, kOption, kSub, kSubIac };
  Decode decode_ = kData;
  unsigned char verb_ = 0;
  bool sends_binary_ = false;  // out of BINARY mode, agreed: CR goes bare
  std::size_t since_command_ = 0;
  std::size_t command_ = 0;
};

// Whether every lrzsz program (sz, rz, sb, rb, sx, rx) is on PATH.
bool lrzsz_installed();

// The lrzsz program, with its options, that receives by `protocol` ('x',
// 'y' or 'z', either case) into `name` (XModem carries no name), or sends
// the file `name` by it.
std::vector<std::string> lrzsz_receiver(char protocol, const std::string& name);
std::vector<std::string> lrzsz_sender(char protocol, const std::string& name);

// `bytes` telnet coded towards the door: 0xFF doubled.
std::string telnet_encode(const std::string& bytes);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_LRZSZ_RELAY_H_
