// Screen files: the variant that suits the caller's terminal, sent without
// its SAUCE record, pausing each screenful when the caller wants it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "toolkit/attr.h"
#include "toolkit/file_names.h"
#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace {

constexpr int kSauceSize = 128;

// The file to send for `name`: as given when it has an extension, else the
// first of .RIP, .AVT, .ANS, .ASC that the caller's terminal takes.
std::string pick_file(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.find('.') != std::string::npos) return odk::find_file_nocase(name, Links::kFollow);
  struct Variant {
    const char* ext;
    bool wanted;
  } variants[] = {
      {".RIP", od_control.user_rip != 0},
      {".AVT", od_control.user_avatar != 0},
      {".ANS", od_control.user_ansi != 0 || od_control.user_rip != 0},
      {".ASC", true},
  };
  for (const Variant& v : variants) {
    if (!v.wanted) continue;
    std::string found = odk::find_file_nocase(name + v.ext, Links::kFollow);
    if (!found.empty()) return found;
  }
  return "";
}

// How many bytes of the file to send: up to the first ^Z when the file
// ends in a SAUCE record, else all of it.
off_t content_length(int fd, off_t size) {
  if (size < kSauceSize) return size;
  char tail[7];
  if (pread(fd, tail, sizeof tail, size - kSauceSize) != static_cast<ssize_t>(sizeof tail) ||
      std::memcmp(tail, "SAUCE00", 7) != 0) {
    return size;
  }
  char buf[4096];
  for (off_t at = 0; at < size;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    if (const void* z = std::memchr(buf, 0x1A, static_cast<std::size_t>(n))) {
      return at + (static_cast<const char*>(z) - buf);
    }
    at += n;
  }
  return size - kSauceSize;
}

}  // namespace

namespace odk {

// The page-pausing prompt.  Returns false when the caller stops; sets
// *nonstop when the caller asks for no more pauses.
bool ask_continue(bool* nonstop) {
  static const char kPrompt[] = "Continue? [Y/n/=]";
  od_disp_str(kPrompt);
  char answer = od_get_answer("YN=\r");
  // Wipe the prompt so the next screenful starts on a clean line.
  od_disp_str("\r                 \r");
  if (answer == 'N') return false;
  if (answer == '=') *nonstop = true;
  return true;
}

}  // namespace odk

bool od_send_file(const char* name) {
  odk::ensure_started();
  std::string path = pick_file(name);
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  off_t left = content_length(fd, st.st_size);
  int page = od_control.user_screen_length > 1 ? od_control.user_screen_length - 1 : 23;
  bool nonstop = false;
  int lines = 0;
  char buf[4096];
  while (left > 0) {
    ssize_t n = read(fd, buf, left < static_cast<off_t>(sizeof buf) ? left : sizeof buf);
    if (n <= 0) break;
    left -= n;
    ssize_t from = 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n' || !od_control.page_pausing || nonstop) continue;
      if (++lines < page) continue;
      odk::send(buf + from, static_cast<std::size_t>(i + 1 - from));
      from = i + 1;
      lines = 0;
      if (!odk::ask_continue(&nonstop)) {
        close(fd);
        odk::current_attr() = odk::kAttrUnknown;
        return true;
      }
    }
    odk::send(buf + from, static_cast<std::size_t>(n - from));
  }
  close(fd);
  odk::current_attr() = odk::kAttrUnknown;  // the screen set colours of its own
  return true;
}
