#include "bench/session_script.h"

#include "tests/harness/harness.h"

void prepare_door_dir(const std::string& dir) {
  harness::write_file(dir + "/VNXCFG.DAT", harness::default_config());
  harness::write_file(dir + "/DOOR32.SYS", harness::door32(2, 3, "Quiet Reader", 60, 1));
}

void play_full_session(Run* door, const std::string& dir) {
  (void)dir;
  door->expect("Press Any Key To Continue");
  door->send(" ");
}
