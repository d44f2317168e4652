#include "transfer/lrzsz.h"

namespace dsz {

const char kXModemName[] = "incoming";

namespace {

constexpr std::size_t kMaxLine = 160;

// Lines lrzsz prints on every XModem run, even with -q; they say nothing
// about how the run went.
bool is_chatter(const std::string& line) {
  return line.rfind("Give your local XMODEM", 0) == 0 || line.find("ready to receive") != std::string::npos ||
         line == "Transfer incomplete" || line == "Transfer complete";
}

}  // namespace

std::vector<std::string> lrzsz_command(Direction direction, Protocol protocol,
                                       const LineTraits& line, const std::string& file) {
  std::vector<std::string> argv;
  if (direction == Direction::kSend) {
    switch (protocol) {
      case Protocol::kXModem: argv = {"sx", "-q"}; break;
      case Protocol::kYModem: argv = {"sb", "-q", "-k"}; break;
      case Protocol::kZModem:
        // With -e, sz opens with ZSINIT.  lrzsz's rz sends ZRINIT twice
        // (once unasked, once for sz's ZRQINIT); sz answers each with a
        // ZSINIT, so every later answer comes twice and sz, one answer
        // behind, ends by calling the file "skipped" although it went
        // across whole.  Only a real ZSKIP from the caller is a refusal
        // (see send_file).
        argv = {"sz", "-q", "-b"};
        if (line.hosted) argv.push_back("-e");
        break;
    }
    argv.push_back(file.empty() || file[0] == '/' ? file : "./" + file);
  } else {
    switch (protocol) {
      case Protocol::kXModem: argv = {"rx", "-q", "-c", kXModemName}; break;
      case Protocol::kYModem: argv = {"rb", "-q", "-E"}; break;
      case Protocol::kZModem:
        argv = {"rz", "-q", "-E"};
        if (line.telnet) argv.push_back("-e");
        break;
    }
  }
  return argv;
}

std::vector<std::string> xmodem_checksum_command() { return {"rx", "-q", kXModemName}; }

void LrzszLog::add(const char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = data[i];
    if (c == '\n' || c == '\r') {
      end_line();
    } else if (partial_.size() < kMaxLine) {
      const unsigned char u = static_cast<unsigned char>(c);
      partial_.push_back(u == '\t' ? ' ' : (u >= 0x20 && u < 0x7F) ? c : '?');
    }
  }
}

void LrzszLog::end_line() {
  std::string line;
  line.swap(partial_);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::size_t lead = line.find_first_not_of(' ');
  if (lead == std::string::npos) return;
  line.erase(0, lead);
  if (line.find("skipped:") != std::string::npos) skipped_ = true;
  if (is_chatter(line)) return;
  last_[0].swap(last_[1]);
  last_[1] = line;
}

std::string LrzszLog::tail() const {
  LrzszLog copy = *this;
  copy.end_line();
  if (copy.last_[0].empty()) return copy.last_[1];
  return copy.last_[0] + "; " + copy.last_[1];
}

}  // namespace dsz
