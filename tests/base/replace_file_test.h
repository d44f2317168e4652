// The fixture of the replace-file tests: a fresh directory, what it
// holds, and a replacement of a file in it.

#ifndef VORNIX_TESTS_BASE_REPLACE_FILE_TEST_H_
#define VORNIX_TESTS_BASE_REPLACE_FILE_TEST_H_

#include <string>
#include <vector>

#include "base/replace_file.h"
#include "tests/base/base_test_dir.h"

namespace base_test {

class ReplaceFileTest : public TempDirTest {
 protected:
  std::vector<std::string> names() const { return support::names_in(dir()); }
  static Status replace(const std::string& file, const std::string& bytes,
                        Replace how = Replace::kAllowed) {
    return replace_file(file.c_str(), bytes.data(), bytes.size(), how);
  }
};

}  // namespace base_test

#endif  // VORNIX_TESTS_BASE_REPLACE_FILE_TEST_H_
