// The caller's line on Windows.  The door hands dsz the caller's socket,
// or a pipe, as its standard input and output.  Neither can be waited on
// together with a time limit in one way (select() takes sockets alone, a
// pipe has no wait of its own), so two threads do the system's blocking
// calls: one reads the caller's bytes into an inbox (recv on a socket,
// ReadFile otherwise), one writes the bytes handed to it (send or
// WriteFile).  Each sets an event when it has something to say, and the
// waits are WaitForMultipleObjects on those events and the stop event.
// The handles are never changed (the door gets them back as they were).

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/system_win32.h"
#include "transfer/caller_line.h"
#include "transfer/stop_signals.h"
#include "transfer/system_win32.h"

namespace dsz {
namespace {

// One read from the caller is this large at most.
constexpr DWORD kReadChunk = 64 * 1024;
// The reader stops reading ahead once its inbox holds this much.
constexpr std::size_t kMaxInbox = 1024 * 1024;
// One piece handed to the writer is this large at most.
constexpr std::size_t kWriteChunk = 64 * 1024;
// How often a reader that may not block looks at its pipe.
constexpr DWORD kPeekMs = 1;

enum class LineState { kOpen, kEnded, kFailed };

}  // namespace

struct CallerLine::Io {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  bool in_socket = false;
  bool out_socket = false;
  // A non-socket handle that both reads and writes: one thread's blocking
  // read would hold the other's write (the system takes one call at a
  // time on it), so the reader looks before it reads.
  bool peek_first = false;
  // A socket the child's Winsock does not know (wine hands a child its
  // inherited socket so, typed as a pipe that cannot be looked into):
  // read and written as a file, each call with its own OVERLAPPED, as
  // the socket was made for overlapped calls.
  bool overlapped = false;

  std::mutex lock;
  std::condition_variable changed;
  // Filled by the reader.
  std::string inbox;
  LineState in_state = LineState::kOpen;
  HANDLE readable = nullptr;  // set while the inbox holds bytes or the line ended
  bool reader_started = false;
  // Written and then emptied by the writer.
  std::string outbox;
  bool writing = false;
  bool write_failed = false;
  HANDLE writable = nullptr;  // set while the writer takes a new piece
  bool writer_started = false;

  ~Io() {
    if (readable != nullptr) CloseHandle(readable);
    if (writable != nullptr) CloseHandle(writable);
  }
};

namespace {

// One ReadFile or WriteFile of `n` bytes on a handle made for overlapped
// calls, waited for; false on a failure.
bool overlapped_call(HANDLE h, bool write, char* buf, DWORD n, DWORD* done) {
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ov.hEvent == nullptr) return false;
  BOOL ok = write ? WriteFile(h, buf, n, nullptr, &ov) : ReadFile(h, buf, n, nullptr, &ov);
  if (ok || GetLastError() == ERROR_IO_PENDING) ok = GetOverlappedResult(h, &ov, done, TRUE);
  const DWORD err = GetLastError();
  CloseHandle(ov.hEvent);
  SetLastError(err);
  return ok != FALSE;
}

// One blocking read: the count, 0 at the end, -1 on a failure.
long read_once(CallerLine::Io* io, char* buf, DWORD max) {
  if (io->in_socket) {
    const int r = recv(reinterpret_cast<SOCKET>(io->in), buf, static_cast<int>(max), 0);
    return r == SOCKET_ERROR ? -1 : r;
  }
  if (io->peek_first) {
    for (;;) {
      DWORD avail = 0;
      if (!PeekNamedPipe(io->in, nullptr, 0, nullptr, &avail, nullptr)) {
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
      }
      if (avail > 0) {
        max = std::min(max, avail);
        break;
      }
      Sleep(kPeekMs);
    }
  }
  DWORD got = 0;
  if (io->overlapped ? !overlapped_call(io->in, false, buf, max, &got)
                     : !ReadFile(io->in, buf, max, &got, nullptr)) {
    const DWORD err = GetLastError();
    return err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF ? 0 : -1;
  }
  // Nothing read is the end, as on every system: a byte stream's writer
  // never writes nothing (and wine reports a closed pipe so).
  return static_cast<long>(got);
}

void read_caller(std::shared_ptr<CallerLine::Io> io) {
  std::string buf(kReadChunk, '\0');
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(io->lock);
      io->changed.wait(hold, [&io] { return io->inbox.size() < kMaxInbox; });
    }
    const long r = read_once(io.get(), &buf[0], kReadChunk);
    std::lock_guard<std::mutex> hold(io->lock);
    if (r > 0) {
      io->inbox.append(buf, 0, static_cast<std::size_t>(r));
    } else {
      io->in_state = r == 0 ? LineState::kEnded : LineState::kFailed;
    }
    SetEvent(io->readable);
    if (r <= 0) return;
  }
}

// Writes all of `data`; false when the line failed.
bool write_fully(CallerLine::Io* io, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t left = data.size() - done;
    if (io->out_socket) {
      const int r = send(reinterpret_cast<SOCKET>(io->out), data.data() + done,
                         static_cast<int>(std::min<std::size_t>(left, 0x40000000u)), 0);
      if (r == SOCKET_ERROR || r == 0) return false;
      done += static_cast<std::size_t>(r);
    } else {
      DWORD wrote = 0;
      char* from = const_cast<char*>(data.data()) + done;
      const DWORD n = static_cast<DWORD>(std::min<std::size_t>(left, 0x40000000u));
      if (!(io->overlapped ? overlapped_call(io->out, true, from, n, &wrote)
                           : WriteFile(io->out, from, n, &wrote, nullptr)) ||
          wrote == 0) {
        return false;
      }
      done += wrote;
    }
  }
  return true;
}

void write_caller(std::shared_ptr<CallerLine::Io> io) {
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(io->lock);
      io->changed.wait(hold, [&io] { return io->writing; });
    }
    // The outbox is the writer's alone while it writes.
    const bool ok = write_fully(io.get(), io->outbox);
    std::lock_guard<std::mutex> hold(io->lock);
    io->outbox.clear();
    io->writing = false;
    io->write_failed = !ok;
    SetEvent(io->writable);
    if (!ok) return;
  }
}

}  // namespace

CallerLine::CallerLine(int in, int out, bool telnet, bool double_ff)
    : in_(in),
      out_(out),
      in_is_socket_(is_socket(handle_of(in))),
      out_is_socket_(is_socket(handle_of(out))),
      telnet_(telnet),
      double_ff_(telnet || double_ff),
      io_(std::make_shared<Io>()) {
  io_->in = handle_of(in);
  io_->out = handle_of(out);
  io_->in_socket = in_is_socket_;
  io_->out_socket = out_is_socket_;
  io_->peek_first =
      !in_is_socket_ && io_->in == io_->out && GetFileType(io_->in) == FILE_TYPE_PIPE;
  DWORD avail = 0;
  if (io_->peek_first && !PeekNamedPipe(io_->in, nullptr, 0, nullptr, &avail, nullptr) &&
      (GetLastError() == ERROR_NOT_SUPPORTED || GetLastError() == ERROR_INVALID_FUNCTION)) {
    io_->peek_first = false;
    io_->overlapped = true;
  }
  io_->readable = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  io_->writable = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  if (io_->readable == nullptr || io_->writable == nullptr) up_ = false;
}

// The reader thread fills the inbox; read_raw() only takes from it.
bool CallerLine::reads_unasked() const { return true; }

long CallerLine::read_raw(std::string* raw, std::size_t max) {
  Io& io = *io_;
  std::lock_guard<std::mutex> hold(io.lock);
  if (!io.reader_started && up_) {
    io.reader_started = true;
    std::thread(read_caller, io_).detach();
  }
  if (io.inbox.empty()) {
    if (io.in_state == LineState::kEnded) return kLineEnded;
    if (io.in_state == LineState::kFailed) return kLineFailed;
    return kNothingReady;
  }
  const std::size_t n = std::min(max, io.inbox.size());
  raw->append(io.inbox, 0, n);
  io.inbox.erase(0, n);
  if (io.inbox.empty() && io.in_state == LineState::kOpen) ResetEvent(io.readable);
  io.changed.notify_all();
  return static_cast<long>(n);
}

bool CallerLine::wait(bool read, bool write, int ms, LineReady* ready) {
  *ready = LineReady();
  Io& io = *io_;
  if (read) {
    // The reader starts with the first wait for the caller's bytes.
    std::lock_guard<std::mutex> hold(io.lock);
    if (!io.reader_started && up_) {
      io.reader_started = true;
      std::thread(read_caller, io_).detach();
    }
  }
  HANDLE handles[3];
  DWORD count = 0;
  const HANDLE wake = handle_of(signal_wake_fd());
  if (wake != INVALID_HANDLE_VALUE) handles[count++] = wake;
  if (read) handles[count++] = io.readable;
  if (write) handles[count++] = io.writable;
  if (count == 0) {
    Sleep(static_cast<DWORD>(std::max(ms, 0)));
    return true;
  }
  const DWORD r = WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(std::max(ms, 0)));
  if (r == WAIT_FAILED) return false;
  if (r == WAIT_TIMEOUT) return true;
  // Every event that is set, not only the first.
  for (DWORD i = 0; i < count; ++i) {
    if (WaitForSingleObject(handles[i], 0) != WAIT_OBJECT_0) continue;
    if (handles[i] == wake) ready->woken = true;
    if (read && handles[i] == io.readable) ready->in = true;
    if (write && handles[i] == io.writable) ready->out = true;
  }
  if (ready->woken) clear_signal_wake();
  return true;
}

std::size_t CallerLine::pending() const {
  std::lock_guard<std::mutex> hold(io_->lock);
  return to_caller_.size() + io_->outbox.size();
}

long CallerLine::write_some() {
  Io& io = *io_;
  std::lock_guard<std::mutex> hold(io.lock);
  if (io.write_failed) return kLineFailed;
  if (io.writing) return kNothingReady;
  if (to_caller_.empty()) return 0;
  const std::size_t n = std::min(to_caller_.size(), kWriteChunk);
  io.outbox.assign(to_caller_.data(), n);
  wrote(n);
  io.writing = true;
  ResetEvent(io.writable);
  if (!io.writer_started) {
    io.writer_started = true;
    std::thread(write_caller, io_).detach();
  }
  io.changed.notify_all();
  return static_cast<long>(n);
}

}  // namespace dsz
