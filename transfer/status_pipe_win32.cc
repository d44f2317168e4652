// The status pipe on Windows: VNX_STATUS_FD names the pipe's handle,
// which dsz inherited.  A pipe's writer cannot see whether the pipe has
// room, so the lines go out from a thread of their own; a line finds the
// thread still busy with older ones and is dropped when a few wait
// already, so a pipe nobody empties never holds the transfer up.

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/system_win32.h"
#include "transfer/status_pipe.h"

namespace dsz {
namespace {

// Lines waiting for the pipe beyond which a new one is dropped.
constexpr std::size_t kMaxWaiting = 4;
// The longest line that goes: what the door reads in one piece.
constexpr std::size_t kMaxLine = 512;

struct StatusWriter {
  std::mutex lock;
  std::condition_variable more;
  std::deque<std::string> lines;
  bool started = false;
};

StatusWriter& writer() {
  static StatusWriter* w = new StatusWriter;  // lives as long as the thread
  return *w;
}

void write_lines(HANDLE pipe) {
  StatusWriter& w = writer();
  for (;;) {
    std::string line;
    {
      std::unique_lock<std::mutex> hold(w.lock);
      w.more.wait(hold, [&w] { return !w.lines.empty(); });
      line = w.lines.front();
    }
    DWORD wrote = 0;
    const bool ok = WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr) &&
                    wrote == line.size();
    std::lock_guard<std::mutex> hold(w.lock);
    w.lines.pop_front();
    if (!ok) return;  // the door closed its end: nothing more goes
  }
}

}  // namespace

bool status_pipe_usable(int fd) {
  if (fd <= 2) return false;
  const HANDLE h = handle_of(fd);
  DWORD flags = 0;
  if (!GetHandleInformation(h, &flags) || GetFileType(h) != FILE_TYPE_PIPE) return false;
  // Nothing dsz starts may hold it.
  SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  return true;
}

void send_status_line(int fd, const std::string& line) {
  if (line.size() >= kMaxLine) return;
  StatusWriter& w = writer();
  std::lock_guard<std::mutex> hold(w.lock);
  if (w.lines.size() >= kMaxWaiting) return;
  w.lines.push_back(line);
  if (!w.started) {
    w.started = true;
    std::thread(write_lines, handle_of(fd)).detach();
  }
  w.more.notify_one();
}

}  // namespace dsz
