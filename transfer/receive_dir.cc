#include "transfer/receive_dir.h"

namespace dsz {

bool ReceiveDir::one_file_found(std::size_t files, int others, bool failed, std::string* error) {
  if (failed) {
    *error = "cannot read what was received";
    return false;
  }
  if (others > 0) {
    *error = "the sender sent something that is not a plain file";
    return false;
  }
  if (files == 0) {
    *error = "no file was received";
    return false;
  }
  if (files > 1) {
    *error = std::to_string(files) + " files were received, one was expected";
    return false;
  }
  return true;
}

}  // namespace dsz
