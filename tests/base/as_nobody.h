// A step of a test run as an ordinary user, for the POSIX systems' tests
// of what permission bits refuse (root is refused nothing).

#ifndef VORNIX_TESTS_BASE_AS_NOBODY_H_
#define VORNIX_TESTS_BASE_AS_NOBODY_H_

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace base_test {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child turned into user nobody; its result, false when
// the child died or could not become nobody.
inline bool as_nobody(const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace base_test

#endif  // VORNIX_TESTS_BASE_AS_NOBODY_H_
