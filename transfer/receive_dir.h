// The private directory a receive runs in.
//
// lrzsz's receivers store what arrives under the name the sender gives,
// relative to their working directory, with the sender's mode bits.  So a
// receive runs in a fresh directory with a hidden name (".dsz-XXXXXX",
// mode 0700) inside the working directory, and only afterwards is the one
// file found there moved to the name the door asked for.

#ifndef VORNIX_TRANSFER_RECEIVE_DIR_H_
#define VORNIX_TRANSFER_RECEIVE_DIR_H_

#include <cstddef>
#include <string>

namespace dsz {

class ReceiveDir {
 public:
  ReceiveDir() = default;
  ~ReceiveDir() { remove(); }
  ReceiveDir(const ReceiveDir&) = delete;
  ReceiveDir& operator=(const ReceiveDir&) = delete;

  // Makes the directory in the working directory.  False with *error set
  // when it cannot be made.
  bool create(std::string* error);

  // Its name, relative to the working directory ("" before create()).
  const std::string& name() const { return name_; }

  // Moves the received file to `target` (a bare name in the working
  // directory).  The directory must hold exactly one regular file, at its
  // top or in sub-directories the sender's path made (those are flattened
  // away), and nothing but directories besides.  The file gets ordinary
  // permissions (0644 less the umask: never setuid, whatever the sender
  // sent) and is moved without ever replacing an existing `target`.  False
  // with *error set otherwise; nothing is then moved.
  bool take_file(const std::string& target, std::string* error);

  // Removes the directory and everything in it.  Safe to repeat.
  void remove();

 private:
  // Whether a walk that found `files` regular files and `others` other
  // entries (`failed`: a directory could not be read) found exactly the
  // one file; false with *error otherwise.
  static bool one_file_found(std::size_t files, int others, bool failed, std::string* error);

  std::string name_;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_RECEIVE_DIR_H_
