// The file-list display: a FILES.BBS-style list read as a stream, a few
// kilobytes at a time, whatever its length or the length of its lines.
//
// Each line is read with carriage returns dropped.  A line that is empty
// or begins with a blank is a title, shown as it is.  Any other line is a
// file line: its first word names a file in the list's directory, the rest
// after the blanks that follow is the description.  Control bytes never
// reach the caller: a tab counts as a blank, other control bytes show as
// '.', and a ^Z ends the list as it ended a DOS text file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/file_names.h"
#include "toolkit/harmless.h"
#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace {

constexpr std::size_t kNameColumns = 12;
constexpr std::size_t kDescColumns = 56;
// No file name is longer; the rest of a longer first word is dropped.
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kScreenColumns = 80;
// Every so many lines the line is looked at (carrier, time, signals).
constexpr int kPollEvery = 128;
constexpr char kOffline[] = "[OFFLINE] ";
constexpr unsigned char kEndOfText = 0x1A;

bool is_control(unsigned char c) { return is_control_byte(c); }

// The byte as the caller sees it.
char shown(unsigned char c) { return harmless_byte(c); }

// Screen rows a line of `columns` characters takes on an 80-column screen.
long rows_for(std::size_t columns) {
  return columns == 0 ? 1 : static_cast<long>((columns + kScreenColumns - 1) / kScreenColumns);
}

class ListDisplay {
 public:
  explicit ListDisplay(const std::string& dir) : names_(dir) {
    page_ = od_control.user_screen_length > 1 ? od_control.user_screen_length - 1 : 23;
  }

  // Takes the next byte of the list (carriage returns already gone).
  // False once the caller has stopped the list.
  bool feed(unsigned char c);
  // The list has ended; shows a last line that had no line end.
  void finish();

 private:
  enum class State { kLineStart, kTitle, kName, kGap, kDesc, kSkip };

  bool end_line();
  void title_byte(unsigned char c);
  void show_file_line();
  std::string find_listed() const;
  bool count_rows(long rows);

  // The list's directory ("" for the current one), read once.
  mutable odk::DirectoryNames names_;
  State state_ = State::kLineStart;
  std::string title_run_;  // title text not yet sent
  std::size_t title_columns_ = 0;
  std::string name_;       // raw bytes of the first word, at most kMaxName
  bool name_unusable_ = false;
  std::string desc_;       // at most kDescColumns, as shown
  long lines_ = 0;
  long page_;
  int since_poll_ = 0;
  bool nonstop_ = false;
};

bool ListDisplay::feed(unsigned char c) {
  if (c == '\t') c = ' ';
  if (c == '\n') return end_line();
  switch (state_) {
    case State::kLineStart:
      if (c == ' ') {
        state_ = State::kTitle;
        od_set_attrib(od_control.list_title_col);
        title_byte(c);
      } else {
        state_ = State::kName;
        name_.assign(1, static_cast<char>(c));
        name_unusable_ = is_control(c) || c == '/';
      }
      break;
    case State::kTitle:
      title_byte(c);
      break;
    case State::kName:
      if (c == ' ') {
        state_ = State::kGap;
      } else if (name_.size() < kMaxName) {
        name_.push_back(static_cast<char>(c));
        if (is_control(c) || c == '/') name_unusable_ = true;
      } else {
        name_unusable_ = true;  // too long to name any file
      }
      break;
    case State::kGap:
      if (c == ' ') break;
      state_ = State::kDesc;
      desc_.push_back(shown(c));
      break;
    case State::kDesc:
      desc_.push_back(shown(c));
      if (desc_.size() >= kDescColumns) state_ = State::kSkip;
      break;
    case State::kSkip:
      break;
  }
  return true;
}

void ListDisplay::title_byte(unsigned char c) {
  title_run_.push_back(shown(c));
  ++title_columns_;
  if (title_run_.size() >= 4096) {
    odk::send(title_run_);
    title_run_.clear();
  }
}

bool ListDisplay::end_line() {
  long rows = 1;
  switch (state_) {
    case State::kLineStart:  // an empty line: a title with nothing in it
      od_set_attrib(od_control.list_title_col);
      odk::send("\r\n", 2);
      break;
    case State::kTitle:
      title_run_ += "\r\n";
      odk::send(title_run_);
      rows = rows_for(title_columns_);
      break;
    default:
      show_file_line();
      rows = rows_for(std::max(name_.size(), kNameColumns) + 1 + sizeof kOffline - 1 +
                      desc_.size());
      break;
  }
  state_ = State::kLineStart;
  title_run_.clear();
  title_columns_ = 0;
  name_.clear();
  desc_.clear();
  name_unusable_ = false;
  return count_rows(rows);
}

bool ListDisplay::count_rows(long rows) {
  if (++since_poll_ >= kPollEvery) {
    since_poll_ = 0;
    odk::poll_line();
  }
  if (!od_control.page_pausing || nonstop_) return true;
  lines_ += rows;
  if (lines_ < page_) return true;
  lines_ = 0;
  return odk::ask_continue(&nonstop_);
}

void ListDisplay::finish() {
  if (state_ != State::kLineStart) end_line();
}

// The path of the listed file when it is present, else "".
std::string ListDisplay::find_listed() const {
  if (name_unusable_ || name_.empty()) return "";
  return names_.find(name_);
}

void ListDisplay::show_file_line() {
  std::string path = find_listed();
  struct stat st;
  bool present = !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);

  std::string name;
  if (present) {
    std::string::size_type slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);  // as found
  } else {
    for (char ch : name_) name.push_back(shown(static_cast<unsigned char>(ch)));
  }
  if (name.size() < kNameColumns) name.append(kNameColumns - name.size(), ' ');
  name.push_back(' ');
  od_set_attrib(od_control.list_name_col);
  odk::send(name);

  std::string desc = desc_;
  if (present) {
    char size[32];
    std::snprintf(size, sizeof size, "%9lld ", static_cast<long long>(st.st_size));
    od_set_attrib(od_control.list_size_col);
    odk::send(size, std::strlen(size));
  } else {
    od_set_attrib(od_control.list_offline_col);
    odk::send(kOffline, sizeof kOffline - 1);
    desc.append(kDescColumns - desc.size(), ' ');
  }
  desc += "\r\n";
  od_set_attrib(od_control.list_comment_col);
  odk::send(desc);
}

}  // namespace

bool od_list_files(const char* path) {
  odk::ensure_started();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  std::string p = path;
  std::string::size_type slash = p.rfind('/');
  ListDisplay display(slash == std::string::npos ? "" : p.substr(0, slash == 0 ? 1 : slash));

  unsigned char buf[4096];
  bool going = true;
  while (going) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && going; ++i) {
      if (buf[i] == '\r') continue;
      if (buf[i] == kEndOfText) {
        going = false;
        display.finish();
        break;
      }
      going = display.feed(buf[i]);
    }
  }
  if (going) display.finish();
  close(fd);
  return true;
}
