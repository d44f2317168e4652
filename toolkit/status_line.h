// The sysop console's bottom line, fitted to the console's width.
//
// The line is a head (who is on, the time left, or a question) and the
// keys the sysop may press.  When it is too wide the words go first and
// the keys last: each key's words are shortened to the key alone, least
// needed key first, then the head to its short form, and only then are
// keys dropped, least needed first.  What still does not fit is cut.

#ifndef VORNIX_TOOLKIT_STATUS_LINE_H_
#define VORNIX_TOOLKIT_STATUS_LINE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace odk {

struct StatusKey {
  std::string words;  // "H hang up"
  std::string key;    // "H"
  int need;           // higher is kept longer
};

struct StatusLine {
  std::string head;        // " Node 1  Jane  28 min left"
  std::string short_head;  // " N1 Jane 28m"
  std::vector<StatusKey> keys;
  bool question = false;   // the keys answer the head: no bar between them
};

// The line of a console watching a session: node `node`, caller `user`
// with `minutes` left, the page key first while the caller is paging, and
// what a program running in the caller's place says of itself
// (`activity`, "" when none) after the time.
StatusLine watching_status_line(const std::string& node, const std::string& user,
                                const std::string& minutes, bool paging,
                                const std::string& activity = "");

// The line in at most `width` columns (each byte one column).
std::string fit_status_line(const StatusLine& line, std::size_t width);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_STATUS_LINE_H_
