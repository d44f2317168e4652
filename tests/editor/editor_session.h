// Helpers for driving vnxcfg end to end: through pipes, through a pty, and
// as an ordinary user so that permission bits hold when the tests run as
// root.

#ifndef VORNIX_TESTS_EDITOR_EDITOR_SESSION_H_
#define VORNIX_TESTS_EDITOR_EDITOR_SESSION_H_

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "tests/support/ansi.h"
#include "tests/support/caller.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

namespace editor_test {

using support::bytes_of;
using support::names_in;

inline ConfigRecord record_of(const std::string& bytes) { return support::config_of(bytes); }

// The defaults with every reserved byte set to a pattern and text after
// the names' terminating zeros, as a file the editor must carry through.
inline std::string patterned_config() {
  ConfigRecord c = record_of(support::default_config());
  for (std::size_t i = 0; i < sizeof c.Reserved; ++i)
    c.Reserved[i] = static_cast<unsigned char>(i * 37 + 5);
  std::memcpy(c.HelpFile + 7, "junk!", 5);  // after "VNXHLP\0"
  c.HeaderColour.set(0x0109);
  return bytes_of(c);
}

// Pty output read as text: colours stripped, the terminal's CR LF for each
// LF written turned back into LF.
inline std::string plain_pty_text(const std::string& raw) {
  std::string text = support::strip_ansi(raw);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Runs vnxcfg in `dir` with `input` on a pipe.
inline int run_piped(const support::TempDir& dir, const std::string& input, std::string* out,
                     const std::vector<std::string>& env = {"LC_ALL=C"}) {
  return support::run_piped(support::program("vnxcfg"), {}, dir.path(), input, out, env);
}

// One step of a pty session: wait for `expect`, then type `send`.
struct Step {
  std::string expect;
  std::string send;
};

// Runs vnxcfg in `dir` on a pty through `steps`; returns the exit status
// (-3 when an expected text never came) and the raw output.
inline int run_pty(const support::TempDir& dir, const std::vector<Step>& steps, std::string* out,
                   const std::vector<std::string>& env = {"LC_ALL=C.UTF-8"}) {
  support::Options options;
  options.link = support::Link::kPty;
  options.env = env;
  support::Caller caller(support::program("vnxcfg"), {}, dir.path(), options);
  for (const Step& step : steps) {
    if (!caller.expect(step.expect)) {
      *out = caller.output();
      return -3;
    }
    caller.send(step.send);
  }
  int status = caller.wait_exit();
  *out = caller.output();
  return status;
}

constexpr uid_t kNobody = 65534;
constexpr int kNoOrdinaryUser = -2;

// Whether the tests run with root's power over permission bits.
inline bool privileged() { return geteuid() == 0; }

// Hands a path to the user the unprivileged runs use (nothing to do when
// the tests already run as an ordinary user).
inline void give_away(const std::string& path) {
  if (privileged() && chown(path.c_str(), kNobody, kNobody) != 0) {
    // The run then fails to start, and the test is skipped.
  }
}

// Runs vnxcfg in `dir` with `input` on a pipe as an ordinary user: as the
// tests' own user when that is not root, otherwise as nobody.  Returns
// kNoOrdinaryUser when root cannot become nobody.
inline int run_unprivileged(const support::TempDir& dir, const std::string& input,
                            std::string* out) {
  if (!privileged()) return run_piped(dir, input, out);
  const std::string& path = dir.path();
  auto become_nobody = [&path] {
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
           geteuid() != 0 && chdir(path.c_str()) == 0;
  };
  int status = support::run_piped(support::program("vnxcfg"), {}, path, input, out,
                                  {"LC_ALL=C"}, become_nobody);
  return status == support::kNotStarted ? kNoOrdinaryUser : status;
}

}  // namespace editor_test

#endif  // VORNIX_TESTS_EDITOR_EDITOR_SESSION_H_
