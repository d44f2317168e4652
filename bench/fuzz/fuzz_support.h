// Helpers shared by the fuzzers: reading the input in pieces, and a scratch
// working directory for fuzzers that need files.

#ifndef VORNIX_BENCH_FUZZ_FUZZ_SUPPORT_H_
#define VORNIX_BENCH_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

// Takes the fuzzer's bytes front to back.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  std::size_t left() const { return n_; }
  uint8_t byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  // Up to `max` bytes.
  std::string bytes(std::size_t max) {
    std::size_t k = max < n_ ? max : n_;
    std::string s(reinterpret_cast<const char*>(p_), k);
    p_ += k;
    n_ -= k;
    return s;
  }
  std::string rest() { return bytes(n_); }

 private:
  const uint8_t* p_;
  std::size_t n_;
};

// Makes a fresh directory and goes into it, once per fuzzer process; it
// goes away when the fuzzer ends.
inline void enter_scratch_dir() {
  static support::InTempDir scratch;
  setenv("VNX_DELAY_SCALE", "0", 1);
}

inline void put_file(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

#define FUZZ_CHECK(cond)                                               \
  do {                                                                 \
    if (!(cond)) {                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                         \
    }                                                                  \
  } while (0)

#endif  // VORNIX_BENCH_FUZZ_FUZZ_SUPPORT_H_
