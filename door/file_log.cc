/*
 * Builds a log line as one growing string and passes it to od_log_write when an outcome call
 * closes it. The constructor puts the caller and the file first, the appending methods return the
 * event so that calls chain, and ok() and failed() both end in outcome(). An event that gets no
 * outcome call writes nothing. logged_transfer() ties this to a run of the transfer program: it
 * sets up the reason file, times the run, and builds its event only afterwards.
 */
#include "door/file_log.h"

#include <cctype>
#include <cstdlib>

#include "base/clock.h"
#include "base/environment.h"
#include "base/file_system.h"
#include "door/transfer.h"
#include "toolkit/toolkit.h"

namespace {

// A value in the log's quotes: text from outside, so no control byte (a
// line break would forge a line of its own) and no quote of its own.
std::string quoted(const std::string& value) {
  std::string q = "\"";
  for (char c : od_harmless(value)) q.push_back(c == '"' ? '\'' : c);
  return q + "\"";
}

const char* protocol_name(char protocol) {
  // The cast matters because toupper is undefined for a negative char other than EOF.
  switch (std::toupper(static_cast<unsigned char>(protocol))) {
    case 'X': return "XModem";
    case 'Y': return "YModem";
    case 'Z': return "ZModem";
    default: return "unknown";
  }
}

// A private file the transfer program writes its reason for a failure
// into (VNX_DSZ_REASON), for the time of one transfer.
class ReasonFile {
 public:
  ReasonFile() {
    if (!file_system().make_temporary("vnx-dsz-", &path_).ok()) {
      // An empty path marks that there is no file: text() then returns "" and the destructor
      // removes nothing, so the transfer still runs, only without a reason to report.
      path_.clear();
      return;
    }
    set_environment("VNX_DSZ_REASON", path_);
  }
  ~ReasonFile() {
    // The variable goes before the file does, so it never names a file already removed.
    unset_environment("VNX_DSZ_REASON");
    if (!path_.empty()) file_system().remove(path_);
  }
  // A copy would remove the same file a second time, and too early for the other object.
  ReasonFile(const ReasonFile&) = delete;
  ReasonFile& operator=(const ReasonFile&) = delete;

  // The first line the program wrote, at most 200 bytes; "" when none.
  std::string text() const {
    std::string t;
    if (path_.empty() || !file_system().read(path_, 200, &t).ok()) return "";
    // Without a line break find gives npos, and substr then keeps the whole text.
    return t.substr(0, t.find('\n'));
  }

 private:
  std::string path_;
};

}  // namespace

FileEvent::FileEvent(const char* event, const std::string& file)
    : line_(std::string("file ") + event) {
  text("caller", od_control.user_name);
  word("file", file);
}

FileEvent& FileEvent::text(const char* key, const std::string& value) {
  line_ += std::string(" ") + key + "=" + quoted(value);
  return *this;
}

FileEvent& FileEvent::word(const char* key, const std::string& value) {
  // A word never holds a blank, so the line splits where it should.
  if (value.empty() || value.find_first_of(" \t\"") != std::string::npos) return text(key, value);
  line_ += std::string(" ") + key + "=" + value;
  return *this;
}

FileEvent& FileEvent::number(const char* key, long long value) {
  // The -1 that file_bytes gives for an absent file drops the key, while an empty file is still
  // logged as bytes=0.
  if (value >= 0) line_ += std::string(" ") + key + "=" + std::to_string(value);
  return *this;
}

FileEvent& FileEvent::bytes_of(const std::string& path) { return number("bytes", file_bytes(path)); }

void FileEvent::ok() { outcome("ok", ""); }

void FileEvent::failed(const std::string& reason) { outcome("failed", reason); }

void FileEvent::outcome(const char* outcome, const std::string& reason) {
  std::string line = line_ + " outcome=" + outcome;
  if (!reason.empty()) line += " reason=" + quoted(reason);
  od_log_write(line.c_str());
}

void log_file_failure(const std::string& file, const Status& status) {
  if (!status.ok()) FileEvent("error", file).failed(status.to_string());
}

long long file_bytes(const std::string& path) {
  FileInfo info;
  if (!file_system().stat(path, &info).ok() || !info.regular()) return -1;
  return static_cast<long long>(info.size);
}

bool logged_transfer(Transfer kind, char protocol, const std::string& file, const char* peer_key,
                     const std::string& peer) {
  const bool upload = kind == Transfer::kUpload;
  // Taken before the run because a download logs the size of what was sent; an upload is measured
  // afterwards.
  long long bytes_before = file_bytes(file);
  ReasonFile reason;
  long long start = monotonic_ms();
  bool done = run_dsz(upload ? dsz_receive_line(protocol, file) : dsz_send_line(protocol, file));
  // Adding 500 rounds to the nearest second: 1499 ms gives 1, 1500 ms gives 2.
  long long seconds = (monotonic_ms() - start + 500) / 1000;

  FileEvent e(upload ? "upload" : "download", file);
  if (!peer.empty()) e.text(peer_key, peer);
  e.word("protocol", protocol_name(protocol));
  e.number("bytes", upload ? file_bytes(file) : bytes_before);
  e.number("seconds", seconds);
  if (!done) {
    // Must be read before this function returns, since the destructor of reason deletes the file.
    std::string why = reason.text();
    e.failed(why.empty() ? "the transfer did not complete" : why);
  } else if (upload && file_bytes(file) < 0) {
    e.failed("no file arrived");
  } else {
    e.ok();
  }
  return done;
}

void log_request(const std::string& file, const std::string& owner, SlipAdd added) {
  FileEvent e("request", file);
  e.text("owner", owner);
  switch (added) {
    case SlipAdd::kAdded: e.ok(); break;
    case SlipAdd::kFull: e.failed("all request slips are in use"); break;
    case SlipAdd::kRefused: e.failed("refused"); break;
    case SlipAdd::kFailed: e.failed("REQUESTS.DAT could not be written"); break;
  }
}
