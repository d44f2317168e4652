// Frames between a session and the sysop's console, and the socket's place.

#include "toolkit/console_protocol.h"

#include <cstring>

namespace odk {
namespace console {

// Packs payloads into frames with a three-byte header and takes them apart again, and also builds
// socket names and looks up status lines. append_frame() cuts long payloads into chunks, and its
// loop runs once even for an empty payload, which gives a bare header. On the other side feed()
// gathers bytes and each next() removes one frame.
void append_frame(char type, const char* data, std::size_t n, std::string* out) {
  do {
    std::size_t chunk = n < kMaxFrame ? n : kMaxFrame;
    out->push_back(type);
    out->push_back(static_cast<char>(chunk & 0xFF));
    out->push_back(static_cast<char>(chunk >> 8));
    out->append(data, chunk);
    data += chunk;
    n -= chunk;
  } while (n > 0);
}

void append_frame(char type, const std::string& payload, std::string* out) {
  append_frame(type, payload.data(), payload.size(), out);
}

FrameReader::Result FrameReader::next(const char* known, char* type, std::string* payload) {
  if (garbage_) return kGarbage;
  if (buffer_.size() < kHeaderSize) return kNeedMore;
  char t = buffer_[0];
  // The casts keep bytes above 0x7F from turning negative. Bytes 2C 01 give 300.
  std::size_t len = static_cast<unsigned char>(buffer_[1]) |
                    static_cast<std::size_t>(static_cast<unsigned char>(buffer_[2])) << 8;
  // strchr() also finds the zero that ends `known`, so type zero is ruled out first.
  if (t == '\0' || std::strchr(known, t) == nullptr || len > kMaxFrame) {
    garbage_ = true;
    buffer_.clear();
    return kGarbage;
  }
  if (buffer_.size() < kHeaderSize + len) return kNeedMore;
  *type = t;
  payload->assign(buffer_, kHeaderSize, len);
  buffer_.erase(0, kHeaderSize + len);
  return kFrame;
}

std::string socket_path(const std::string& dir, int node, int pid) {
  std::string name = "node" + std::to_string(node);
  if (pid > 0) name += "." + std::to_string(pid);
  return dir + "/" + name + ".sock";
}

std::string status_value(const std::string& status, const std::string& key) {
  std::string want = key + "=";
  std::size_t at = 0;
  while (at < status.size()) {
    std::size_t end = status.find('\n', at);
    if (end == std::string::npos) end = status.size();
    // Matches only at a line's start, and `want` includes the '=', so a longer key does not match.
    if (status.compare(at, want.size(), want) == 0) {
      return status.substr(at + want.size(), end - at - want.size());
    }
    at = end + 1;
  }
  return "";
}

}  // namespace console
}  // namespace odk
