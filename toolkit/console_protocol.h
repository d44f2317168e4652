// What a running session and the sysop's console say to each other over
// the session's Unix-domain socket, and where that socket lives.
//
// Both directions carry frames: one type byte, a 16-bit little-endian
// payload length, the payload.  A frame of an unknown type, or one longer
// than kMaxFrame, is garbage: the session drops a console that sends it.
//
// The session sends:
//   kStatus   "key=value" lines: node, user, system, minutes, page, chat,
//             emulation (ascii, ansi, avatar), line, pid
//   kOutput   CP437 bytes exactly as the caller's terminal got them
//   kNotice   a line of text for the sysop
//   kEnd      the session is over; the payload is the errorlevel in decimal
// The console sends:
//   kStatus   asks for a status frame
//   kChat     starts a chat, answering the page when one rings
//   kChatKeys CP437 bytes the sysop typed in the chat
//   kEndChat  ends the chat
//   kTime     signed decimal minutes to add to the caller's time
//   kHangUp   ends the call, the line dropped
//   kReturn   sends the caller back to the BBS, the line kept
// A console detaches by closing its end.

#ifndef VORNIX_TOOLKIT_CONSOLE_PROTOCOL_H_
#define VORNIX_TOOLKIT_CONSOLE_PROTOCOL_H_

#include <cstddef>
#include <string>

namespace odk {
namespace console {

enum FrameType : char {
  kStatus = 'S',
  kOutput = 'O',
  kNotice = 'N',
  kEnd = 'E',
  kChat = 'C',
  kChatKeys = 'K',
  kEndChat = 'X',
  kTime = 'T',
  kHangUp = 'H',
  kReturn = 'R',
};

constexpr std::size_t kHeaderSize = 3;
constexpr std::size_t kMaxFrame = 4096;

// Appends one frame to *out.  Payloads longer than kMaxFrame are split
// into several frames of the same type.
void append_frame(char type, const std::string& payload, std::string* out);
void append_frame(char type, const char* data, std::size_t n, std::string* out);

// Takes whole frames off the front of a byte stream.
class FrameReader {
 public:
  enum Result { kNeedMore, kFrame, kGarbage };

  void feed(const char* data, std::size_t n) { buffer_.append(data, n); }

  // kFrame: the next frame is removed from the stream into *type and
  // *payload.  kNeedMore: no whole frame is there yet.  kGarbage: the
  // stream cannot be read on (a bad type or length); it stays so.
  // `known` lists the frame types this side accepts.
  Result next(const char* known, char* type, std::string* payload);

  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
  bool garbage_ = false;
};

// The directory that holds the sessions' sockets: $VNX_CONSOLE_DIR when
// set, else /tmp/vornix-UID.  Only the user who runs the door may enter it.
std::string socket_dir();

// Makes sure `dir` exists as a directory owned by this user that no one
// else may enter: creates it (mode 0700) when missing, tightens its mode
// when it is ours but open to others.  False, with a reason in *error, when
// it is a link, not a directory, or belongs to someone else.
bool secure_dir(const std::string& dir, bool create, std::string* error);

// The socket file of node `node` in `dir`: "nodeN.sock"; a second session
// on the same node uses "nodeN.PID.sock".
std::string socket_path(const std::string& dir, int node, int pid = 0);

// "key=value" lines into a value for `key` ("" when absent).
std::string status_value(const std::string& status, const std::string& key);

}  // namespace console
}  // namespace odk

#endif  // VORNIX_TOOLKIT_CONSOLE_PROTOCOL_H_
