// The system's calls are made only in files named for their platform
// (*_posix.cc): the rest of the door, the toolkit, the editor and the base
// include none of the system's own headers, so a second platform is a
// twin file for each of those.  The sources are read as they stand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The headers that declare the system's calls (files, processes, signals,
// terminals, sockets, directories).
const char* const kSystemHeaders[] = {
    "<unistd.h>", "<fcntl.h>", "<poll.h>",    "<signal.h>", "<csignal>", "<dirent.h>",
    "<termios.h>", "<sys/",    "<netinet/",  "<arpa/",     "<spawn.h>", "<pwd.h>",
};

bool is_platform_file(const std::string& path) {
  const std::string tail = "_posix.cc";
  return path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PlatformFiles, OnlyPlatformFilesIncludeTheSystemsHeaders) {
  const std::string root = VNX_SOURCE_DIR;
  int looked_at = 0;
  for (const char* dir : {"base", "common", "door", "editor", "toolkit"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "/" + dir)) {
      std::string path = entry.path().string();
      if (entry.path().extension() != ".cc" || is_platform_file(path)) continue;
      ++looked_at;
      std::ifstream in(path);
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        if (line.compare(0, 8, "#include") != 0) continue;
        for (const char* header : kSystemHeaders) {
          EXPECT_EQ(line.find(header), std::string::npos)
              << path.substr(root.size() + 1) << ":" << number << ": " << line;
        }
      }
    }
  }
  EXPECT_GT(looked_at, 0) << "no sources under " << root;
}

}  // namespace
