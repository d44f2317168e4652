// Whole files as tests write and read them.

#ifndef VORNIX_TESTS_SUPPORT_FILES_H_
#define VORNIX_TESTS_SUPPORT_FILES_H_

#include <cstddef>
#include <string>
#include <vector>

namespace support {

// Replaces the file at `path` with `bytes`; false when they could not all
// be written.
bool write_file(const std::string& path, const std::string& bytes);

// The bytes of the file at `path`; `missing` when it cannot be opened.
std::string read_file(const std::string& path, const std::string& missing = "");

bool file_exists(const std::string& path);

// `size` bytes for a transfer to carry: those that trouble transfers
// (0xFF, CAN, CR NUL, CR LF, XON/XOFF, DLE, IAC commands, ^Z) mixed with
// pseudo-random ones.
std::string binary_content(std::size_t size);

// The names in directory `dir`, "." and ".." left out, sorted.
std::vector<std::string> names_in(const std::string& dir);

// How many processes have `dir`, or a directory inside it, as their
// working directory (from /proc): the programs a test's door left running.
int processes_in(const std::string& dir);

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_FILES_H_
