// A door session run inside the test binary: the door's code and the
// toolkit run on a scripted line (tests/support/fake_line.h) in a fresh
// working directory, transfers go to a recording hook.  Each run is made
// apart (tests/support/run_apart.h): in a child process on POSIX systems;
// on Windows in this process, after which the door's tables and settings,
// the toolkit's control block and session and the hooks are put back.  So
// the door's and the toolkit's globals never leak into other tests; the
// data files it leaves on disk, its output and its transfers come back.
//
// The script is the caller's keys, with actions between them that run
// when the door has used every key before them and asks for more (another
// node changing a file while this caller types, say).  When the script is
// used up the line drops, so a door that waits for a key nobody will press
// ends the session, which the test sees as SessionEnded.  Pauses take no
// time and read nothing.

#ifndef VORNIX_TESTS_DOOR_IN_PROCESS_SESSION_H_
#define VORNIX_TESTS_DOOR_IN_PROCESS_SESSION_H_

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/records.h"
#include "door/owner_directory.h"
#include "door/slips_file.h"
#include "door/transfer.h"
#include "door/vornix.h"
#include "tests/support/ansi.h"
#include "tests/support/fake_line.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/run_apart.h"
#include "tests/support/temp_dir.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace door_test {

struct SessionEnded {
  int errorlevel;
};

// Every transfer the door asked for, and what the next ones do.
struct Transfers {
  std::vector<std::string> lines;
  bool result = true;
  std::function<void(const std::string&)> effect;  // e.g. the file arriving
};

inline Transfers& transfers() {
  static Transfers t;
  return t;
}

inline bool record_transfer(const std::string& line) {
  transfers().lines.push_back(line);
  if (transfers().effect) transfers().effect(line);
  return transfers().result;
}

[[noreturn]] inline void throw_exit(int errorlevel, bool) { throw SessionEnded{errorlevel}; }

// The door's tables and settings and the toolkit's control block as they
// were, put back after a run that was not a child of its own.
struct DoorGlobals {
  ConfigRecord config = Config;
  OdControl control = od_control;
  OwnerEntry owners[kOwnerSlots];
  SlipRecord requests[kSlipSlots];
  SlipRecord slips[kSlipSlots];
  DoorGlobals() {
    std::memcpy(owners, FData, sizeof owners);
    std::memcpy(requests, Requests, sizeof requests);
    std::memcpy(slips, RSlips, sizeof slips);
  }
  void put_back() const {
    Config = config;
    od_control = control;
    std::memcpy(FData, owners, sizeof owners);
    std::memcpy(Requests, requests, sizeof requests);
    std::memcpy(RSlips, slips, sizeof slips);
  }
};

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = std::make_unique<support::InTempDir>();
    dir_ = work_->path();
    script_.drop_when_empty = true;

    std::memset(&Config, 0, sizeof Config);
    set_field_text(Config.ExitFile, sizeof Config.ExitFile, "VNXOFF");
    set_field_text(Config.HelpFile, sizeof Config.HelpFile, "VNXHLP");
    caller("Alice Smith", false);
    std::snprintf(od_control.sysop_name, sizeof od_control.sysop_name, "Sam Sysop");
    od_control.user_timelimit = 60;
    od_control.port = 0;
    od_control.line_kind = kLineStdio;
    od_control.log_path[0] = '\0';
    transfers() = Transfers();
  }

  void TearDown() override { work_.reset(); }

  void caller(const char* name, bool colour) {
    std::snprintf(od_control.user_name, sizeof od_control.user_name, "%s", name);
    od_control.user_ansi = colour ? 1 : 0;
    od_control.user_rip = 0;
    od_control.user_avatar = 0;
  }

  // The caller's next keys, and something that happens once they are used.
  void keys(const std::string& k) { script_.input.push_back(k); }
  void then(std::function<void()> action) {
    script_.input.push_back(support::Chunk::action(std::move(action)));
  }

  // Runs a door operation; false when it ended the session (it waited for
  // a key the script does not hold).
  bool run(const std::function<void()>& op) {
    const DoorGlobals before;
    std::vector<std::string> transfers_before = transfers().lines;
    std::string report;
    bool came_back = support::run_apart(
        [&] {
          // Whatever an earlier test left in the toolkit goes first.
          odk::reset_for_testing();
          set_transfer_hook(record_transfer);
          odk::set_exit_hook(throw_exit);
          odk::start_for_testing(std::make_unique<support::FakeLine>(&script_), nullptr);
          odk::set_delay_scale_for_testing(0);
          script_.output.clear();
          transfers().lines.clear();
          bool ended = false;
          try {
            op();
            odk::flush();
          } catch (const SessionEnded&) {
            ended = true;
          }
          std::string r;
          put(&r, ended ? "ended" : "returned");
          put(&r, std::to_string(script_.input.size()));
          put(&r, script_.output);
          for (const std::string& line : transfers().lines) put(&r, line);
          return r;
        },
        &report);
    // Where the run was not a child of its own, what it left goes.
    before.put_back();
    odk::reset_for_testing();
    set_transfer_hook(nullptr);
    odk::set_exit_hook(nullptr);
    transfers().lines = transfers_before;
    EXPECT_TRUE(came_back) << "the door's run crashed";
    std::size_t at = 0;
    std::string outcome, left, out, line;
    if (!take(report, &at, &outcome) || !take(report, &at, &left) || !take(report, &at, &out)) {
      ADD_FAILURE() << "no report from the door's run";
      return false;
    }
    out_ += out;
    while (take(report, &at, &line)) transfers().lines.push_back(line);
    std::size_t remaining = std::stoul(left);
    while (script_.input.size() > remaining) script_.input.pop_front();
    return outcome == "returned";
  }

  // Everything sent to the caller so far, and as the caller reads it.
  const std::string& raw_output() const { return out_; }
  std::string shown() const { return support::visible(out_); }
  bool script_used_up() const { return script_.input.empty(); }

  static void put(std::string* to, const std::string& item) {
    to->append(std::to_string(item.size()));
    to->push_back(':');
    to->append(item);
  }
  static bool take(const std::string& from, std::size_t* at, std::string* item) {
    std::size_t colon = from.find(':', *at);
    if (colon == std::string::npos) return false;
    std::size_t len = std::stoul(from.substr(*at, colon - *at));
    *item = from.substr(colon + 1, len);
    *at = colon + 1 + len;
    return true;
  }

  std::unique_ptr<support::InTempDir> work_;  // the working directory while the test runs
  std::string dir_;
  support::FakeState script_;  // the caller's keys; the line drops after them
  std::string out_;
};

// Table files as tests write and read them.
using support::file_exists;
using support::read_file;
using support::slip;
using support::write_file;

struct Table {
  SlipRecord r[kSlipSlots];
  Table() { std::memset(r, 0, sizeof r); }
};

inline void save_table(const char* name, const Table& t) {
  write_file(name, std::string(reinterpret_cast<const char*>(t.r), sizeof t.r));
}

inline Table load_table(const char* name) {
  Table t;
  std::string s = read_file(name);
  std::memcpy(t.r, s.data(), s.size() < sizeof t.r ? s.size() : sizeof t.r);
  return t;
}

inline std::string text(const char* field, std::size_t width) {
  return support::field_string(field, width);
}

inline std::string requester_of(const SlipRecord& r) { return text(r.Requester, 36); }
inline std::string owner_of(const SlipRecord& r) { return text(r.Owner, 36); }
inline std::string file_of(const SlipRecord& r) { return text(r.RequestedFile, 13); }

// VNX.DAT with the given owners in slots 1, 2, ... (an empty name leaves
// the slot empty).
inline void save_owners(const std::vector<std::string>& names) {
  write_file(kOwnerDirectoryFileName, support::owner_directory(names));
}

}  // namespace door_test

#endif  // VORNIX_TESTS_DOOR_IN_PROCESS_SESSION_H_

namespace door_test {

// The AVATAR code that sets attribute `a` (bits 0-6), as a plain-form
// caller with an AVATAR terminal receives it.
inline std::string avt(int a) { return std::string("\x16\x01", 2) + static_cast<char>(a); }

}  // namespace door_test
