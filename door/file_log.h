// The file events of the session log: one line for each thing that
// happens to a file through the door, with the caller, the file, its size
// and the outcome, in a form a sysop can grep and a script can split:
//
//   file upload caller="Bob" file=TOOLS.ZIP for="Jane" protocol=ZModem
//        bytes=91342 seconds=4 outcome=ok
//
// (one line in the log).  The first word after "file" names the event;
// then key=value pairs, texts in double quotes (a quote inside becomes ').
// The outcome is ok, failed, declined or kept; a reason in quotes follows
// any outcome but ok.  Lines go through od_log_write, so they exist only
// when the sysop asked for a log.

#ifndef VORNIX_DOOR_FILE_LOG_H_
#define VORNIX_DOOR_FILE_LOG_H_

#include <string>

#include "base/status.h"
#include "door/slips_file.h"

// One event, built up and written by one of the outcome calls.  The
// caller's name is the session's.
class FileEvent {
 public:
  FileEvent(const char* event, const std::string& file);
  FileEvent& text(const char* key, const std::string& value);    // key="value"
  FileEvent& word(const char* key, const std::string& value);    // key=value
  FileEvent& number(const char* key, long long value);           // left out when < 0
  FileEvent& bytes_of(const std::string& path);  // the file's size, when it is there
  void ok();
  void failed(const std::string& reason);
  void outcome(const char* outcome, const std::string& reason);

 private:
  std::string line_;
};

// A file operation of the door that failed, `file` the door's name for
// the file and `status` the reason ("operation path: reason"):
//   file error caller="Jane" file=VNX.DAT outcome=failed
//        reason="write VNX.DAT: No space left on device"
// Nothing for OK.
void log_file_failure(const std::string& file, const Status& status);

// The size of regular file `path` in bytes, or -1 when it is not there
// (a symbolic link is not followed).
long long file_bytes(const std::string& path);

// Runs the transfer program to receive (upload) or send (download) `file`
// with `protocol`, and logs it with the protocol, the bytes (of the file
// after a receive, before a send), the seconds it took and the outcome;
// `peer_key`="peer" names the other caller.  A receive counts as done
// only when the file is there after it.  The reason of a failure is the
// one the program wrote into the private file named to it in
// VNX_DSZ_REASON, else "the transfer did not complete".  Returns what
// run_dsz returned.
enum class Transfer { kUpload, kDownload };
bool logged_transfer(Transfer kind, char protocol, const std::string& file, const char* peer_key,
                     const std::string& peer);

// A request slip for `file` to `owner` and what became of it.
void log_request(const std::string& file, const std::string& owner, SlipAdd added);

#endif  // VORNIX_DOOR_FILE_LOG_H_
