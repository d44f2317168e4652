// REQUESTS.DAT changed by several nodes at once: forked processes, each
// adding its records under the table's lock.

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "door/slips_file.h"
#include "tests/door/in_process_session.h"

namespace door_test {
namespace {

class SlipsFileNodes : public DoorTest {};

TEST_F(SlipsFileNodes, NodesAddingAtOnceLoseNothing) {
  // With two slots to spare the table never fills, so every add has to return kAdded.
  constexpr int kNodes = 8, kEach = 6;  // 48 of the 50 slots
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        int slot;
        bool created;
        std::string file = "N" + std::to_string(n) + "F" + std::to_string(i);
        SlipRecord image[kSlipSlots];
        if (add_slip(kRequestFileName, image, slip("Req", "Own", file.c_str()), &slot,
                     &created) != SlipAdd::kAdded) {
          // _exit ends the child at once, without the exit handlers or buffered output it
          // inherited from the test process.
          _exit(1);
        }
      }
      _exit(0);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    // All children must have ended before the table is read, or records could still be on their
    // way.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Table t = load_table(kRequestFileName);
  std::set<std::string> files;
  for (const auto& r : t.r) {
    if (slip_in_use(r)) files.insert(file_of(r));
  }
  // Every name is different, so a record overwritten by another node would leave fewer than 48.
  EXPECT_EQ(static_cast<std::size_t>(kNodes * kEach), files.size());
}

}  // namespace
}  // namespace door_test
