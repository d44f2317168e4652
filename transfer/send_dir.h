// The private directory a send runs from.
//
// lrzsz's senders open the file they send by its name.  A check of that
// name beforehand could be beaten by a link swapped in between the check
// and the sender's open.  So dsz opens the file itself, without following
// a link, checks the open file, and gives the sender a name nobody else
// can change: exactly that open file, under its own name, in a fresh
// directory with a hidden name (".dsz-XXXXXX", mode 0700) inside the
// working directory.  The senders announce a file without its directory,
// so the caller still receives it under its plain name.

#ifndef VORNIX_TRANSFER_SEND_DIR_H_
#define VORNIX_TRANSFER_SEND_DIR_H_

#include <string>

namespace dsz {

class SendDir {
 public:
  SendDir() = default;
  ~SendDir() { remove(); }
  SendDir(const SendDir&) = delete;
  SendDir& operator=(const SendDir&) = delete;

  // Opens `file` without following a link and, when it is a regular file,
  // stages it as stage_open() does.  False with *error set when `file` is
  // a link, not a regular file or cannot be opened or staged.
  bool stage(const std::string& file, std::string* error);

  // Puts the regular file open on `fd` into a new directory under `name`
  // (a bare name): a hard link to it where the system allows one, else a
  // copy read from `fd` with the file's permission bits (never setuid) and
  // times.  False with *error set otherwise, leaving nothing behind; a
  // copy stops when dsz is told to stop.  `fd` stays open and the caller's.
  bool stage_open(int fd, const std::string& name, std::string* error);

  // The staged file's path relative to the working directory, for the
  // sender; "" until a stage succeeded.
  const std::string& path() const { return path_; }

  // Removes the staged file and the directory.  Safe to repeat.
  void remove();

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_SEND_DIR_H_
