// Child programs on Windows: CreateProcessW with only the line's handles
// inherited, a job object that takes every process of the child with it,
// and the waits for its end that a stop request cuts short.

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/child_program.h"
#include "toolkit/command_line.h"
#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/wait_win32.h"

namespace odk {
namespace {

// How often the wait for the child looks at the session.
constexpr DWORD kWaitStepMs = 1000;
// What the child's exit code is made when the door ends it.
constexpr UINT kStoppedExitCode = 1;

// The door's environment with VNX_LINE and its companions set as the
// child is to have them, as a block for CreateProcessW.
std::wstring child_environment(const ChildProgram& program, int status_fd) {
  struct Flag {
    const wchar_t* name;
    bool set;
  };
  const Flag flags[] = {{L"VNX_LINE_HOSTED", program.hosted},
                        {L"VNX_LINE_DOUBLE_FF", program.double_ff}};
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* p = env; p != nullptr && *p != L'\0'; p += wcslen(p) + 1) {
    bool ours = _wcsnicmp(p, L"VNX_LINE=", 9) == 0 || _wcsnicmp(p, L"VNX_STATUS_FD=", 14) == 0;
    for (const Flag& f : flags) {
      std::size_t n = wcslen(f.name);
      ours = ours || (_wcsnicmp(p, f.name, n) == 0 && p[n] == L'=');
    }
    if (ours) continue;
    block.append(p);
    block.push_back(L'\0');
  }
  if (env != nullptr) FreeEnvironmentStringsW(env);
  block += L"VNX_LINE=" + widen(program.line_word);
  block.push_back(L'\0');
  for (const Flag& f : flags) {
    if (!f.set) continue;
    block += std::wstring(f.name) + L"=1";
    block.push_back(L'\0');
  }
  if (status_fd >= 0) {
    // The status pipe's handle, which the child inherits by that value.
    block += L"VNX_STATUS_FD=" + std::to_wstring(status_fd);
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// A job whose last handle, once closed, ends every process in it; null
// when none can be had (the child then runs without one).
HANDLE make_job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// Handles made inheritable for the child's start, and put back after.
class InheritedHandles {
 public:
  void add(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    for (const Kept& k : kept_) {
      if (k.h == h) return;
    }
    DWORD flags = 0;
    if (!GetHandleInformation(h, &flags)) return;
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    kept_.push_back({h, flags});
    list_.push_back(h);
  }
  ~InheritedHandles() {
    for (const Kept& k : kept_) SetHandleInformation(k.h, HANDLE_FLAG_INHERIT, k.flags);
  }
  std::vector<HANDLE>& list() { return list_; }

 private:
  struct Kept {
    HANDLE h;
    DWORD flags;
  };
  std::vector<Kept> kept_;
  std::vector<HANDLE> list_;
};

// The program file at `path`: "dsz" is "dsz.exe" where only that exists
// (CreateProcessW adds no extension to the program it is named).
std::wstring program_file(const std::string& path) {
  std::wstring file = widen(path);
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW((file + L".exe").c_str()) != INVALID_FILE_ATTRIBUTES) {
    file += L".exe";
  }
  return file;
}

// Starts the child suspended with only `handles` inherited (all the
// inheritable ones where the system cannot limit them).
bool start_suspended(const ChildProgram& program, HANDLE in, HANDLE out, HANDLE err,
                     int status_fd, InheritedHandles* handles, PROCESS_INFORMATION* pi) {
  std::wstring app = program_file(program.path);
  std::wstring command = widen(quote_command_line(program.words));
  std::wstring env = child_environment(program, status_fd);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in;
  si.StartupInfo.hStdOutput = out;
  si.StartupInfo.hStdError = err;
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  bool limited = size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                 UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           handles->list().data(),
                                           handles->list().size() * sizeof(HANDLE), nullptr,
                                           nullptr);
  DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
  bool started = false;
  if (limited) {
    si.lpAttributeList = list;
    // CreateProcessW may write into the command line: it gets a copy.
    std::vector<wchar_t> writable(command.begin(), command.end());
    writable.push_back(L'\0');
    started = CreateProcessW(app.c_str(), writable.data(), nullptr, nullptr, TRUE,
                             flags | EXTENDED_STARTUPINFO_PRESENT, &env[0], nullptr,
                             &si.StartupInfo, pi) != 0;
    DeleteProcThreadAttributeList(list);
  }
  if (!started) {
    std::vector<wchar_t> writable(command.begin(), command.end());
    writable.push_back(L'\0');
    si.StartupInfo.cb = sizeof si.StartupInfo;
    started = CreateProcessW(app.c_str(), writable.data(), nullptr, nullptr, TRUE, flags,
                             &env[0], nullptr, &si.StartupInfo, pi) != 0;
  }
  return started;
}

// Takes what the child has written on its status pipe, without waiting.
// False once the pipe has closed.
bool read_status(HANDLE pipe, StatusLines* lines, const ChildWatch& watch) {
  for (;;) {
    DWORD avail = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr)) return false;
    if (avail == 0) return true;
    char buf[1024];
    DWORD got = 0;
    if (!ReadFile(pipe, buf, avail < sizeof buf ? avail : sizeof buf, &got, nullptr)) return false;
    lines->feed(buf, got, watch);
  }
}

// Waits for the child to end, serving `watch` and its status lines
// meanwhile.  A stop request ends the child and all it started.
void wait_child(HANDLE process, HANDLE job, const ChildWatch& watch, HANDLE status,
                bool* stopped) {
  StatusLines lines;
  int status_fd = fd_of(status);
  for (;;) {
    std::vector<int> fds = {fd_of(process), status_fd};
    std::vector<int> watched = watch.fds ? watch.fds() : std::vector<int>();
    fds.insert(fds.end(), watched.begin(), watched.end());
    std::vector<bool> ready;
    bool any = wait_handles(fds, kWaitStepMs, &ready);
    if (any && ready[0]) break;
    if (stop_signal_pending()) {
      // Nothing asks a Windows program to stop: it and everything it
      // started are ended.
      if (job != nullptr) TerminateJobObject(job, kStoppedExitCode);
      TerminateProcess(process, kStoppedExitCode);
      WaitForSingleObject(process, INFINITE);
      *stopped = true;
      break;
    }
    if (!any) continue;
    if (ready[1] && !read_status(status, &lines, watch)) status_fd = -1;
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (ready[i] && watch.ready) watch.ready(fds[i]);
    }
  }
  // The last words before the end.
  if (status_fd >= 0) read_status(status, &lines, watch);
}

}  // namespace

std::string executable_directory() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      std::size_t slash = path.find_last_of(L"\\/");
      if (slash == std::wstring::npos) return "";
      return narrow(path.substr(0, slash == 0 ? 1 : slash));
    }
    buf.resize(buf.size() * 2);
  }
}

bool run_child_program(const ChildProgram& program, const ChildWatch& watch, bool* stopped) {
  // The child gets the socket as its host left it: blocking, no event.
  let_socket_go(program.in);
  let_socket_go(program.out);
  HANDLE in = handle_of(program.in);
  HANDLE out = handle_of(program.out);
  // Its standard error stays the door's, unless that is the line itself.
  HANDLE err = INVALID_HANDLE_VALUE;
  HANDLE null_device = INVALID_HANDLE_VALUE;
  if (fd_same_file(2, program.in) || fd_same_file(2, program.out) ||
      handle_of(2) == nullptr || handle_of(2) == INVALID_HANDLE_VALUE) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    null_device = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    err = null_device;
  } else {
    err = handle_of(2);
  }
  // The status pipe: the child writes, the wait looks without waiting.
  HANDLE status_read = INVALID_HANDLE_VALUE;
  HANDLE status_write = INVALID_HANDLE_VALUE;
  if (!CreatePipe(&status_read, &status_write, nullptr, 0)) {
    status_read = status_write = INVALID_HANDLE_VALUE;
  }

  bool ok = false;
  {
    InheritedHandles handles;
    handles.add(in);
    handles.add(out);
    handles.add(err);
    handles.add(status_write);
    PROCESS_INFORMATION pi{};
    bool started = start_suspended(program, in, out, err, fd_of(status_write), &handles, &pi);
    // The child holds the writing end now: when it ends, the pipe ends.
    if (status_write != INVALID_HANDLE_VALUE) CloseHandle(status_write);
    if (started) {
      HANDLE job = make_job();
      if (job != nullptr && !AssignProcessToJobObject(job, pi.hProcess)) {
        // Already in a job that does not nest (before Windows 8): the
        // child runs without one.
        CloseHandle(job);
        job = nullptr;
      }
      ResumeThread(pi.hThread);
      CloseHandle(pi.hThread);
      wait_child(pi.hProcess, job, watch, status_read, stopped);
      DWORD code = 1;
      ok = !*stopped && GetExitCodeProcess(pi.hProcess, &code) && code == 0;
      CloseHandle(pi.hProcess);
      // Whatever the child left running goes with the job.
      if (job != nullptr) CloseHandle(job);
    }
  }
  if (status_read != INVALID_HANDLE_VALUE) CloseHandle(status_read);
  if (null_device != INVALID_HANDLE_VALUE) CloseHandle(null_device);
  return ok;
}

}  // namespace odk
