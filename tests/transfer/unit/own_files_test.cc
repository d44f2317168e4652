// The own engine's files: the sink a receive writes (hostile names, a
// resumed try), the source a send reads, and the progress line.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "transfer/file_sink.h"
#include "transfer/file_source.h"
#include "transfer/progress_report.h"

namespace {

using support::InTempDir;

dsz::OfferedFile offered(const std::string& name, std::uint64_t size, bool known = true) {
  dsz::OfferedFile f;
  f.name = name;
  f.size = size;
  f.size_known = known;
  return f;
}

bool sink_write(dsz::FileSink* sink, const std::string& bytes) {
  std::string reason;
  return sink->write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &reason);
}

TEST(FileSink, RefusesNamesThatLeaveTheirDirectory) {
  struct Case {
    const char* name;
    bool leaves;
  };
  const Case cases[] = {
      {"plain.bin", false}, {"deep/er/Name.bin", false}, {".hidden", false}, {"..x", false},
      {"a..b/c", false},    {"../evil", true},           {"/etc/passwd", true}, {"a/../../b", true},
      {"a/..", true},       {"..", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dsz::leaves_directory(c.name), c.leaves);
    InTempDir dir;
    dsz::FileSink sink;
    std::string reason;
    ASSERT_TRUE(sink.open("incoming", false, &reason)) << reason;
    std::uint64_t start = 99;
    EXPECT_EQ(sink.accept(offered(c.name, 10), &start, &reason), !c.leaves) << reason;
    EXPECT_EQ(start, 0u);
  }
}

TEST(FileSink, ContinuesAnEarlierTryOnlyWhenTheOfferCoversIt) {
  struct Case {
    const char* what;
    dsz::OfferedFile offer;
    std::uint64_t start_at;
    std::string stored;  // after "rest" is written
  };
  const Case cases[] = {
      {"a larger offer", offered("F", 100), 5, "earlyrest"},
      {"the same size", offered("F", 5), 5, "earlyrest"},
      {"a smaller offer", offered("F", 4), 0, "rest"},
      {"no size", offered("F", 0, false), 0, "rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InTempDir dir;
    support::write_file(dir.file("incoming"), "early");
    dsz::FileSink sink;
    std::string reason;
    ASSERT_TRUE(sink.open("incoming", true, &reason)) << reason;
    std::uint64_t start = 0;
    ASSERT_TRUE(sink.accept(c.offer, &start, &reason)) << reason;
    EXPECT_EQ(start, c.start_at);
    ASSERT_TRUE(sink_write(&sink, "rest"));
    EXPECT_EQ(sink.held(), c.stored.size());
    ASSERT_TRUE(sink.close(&reason));
    EXPECT_EQ(support::read_file(dir.file("incoming")), c.stored);
  }
}

TEST(FileSink, NeverWritesThroughALinkOrOverAFile) {
  InTempDir dir;
  support::write_file(dir.file("outside"), "untouched");
  ASSERT_EQ(symlink(dir.file("outside").c_str(), "incoming"), 0);
  std::string reason;
  dsz::FileSink through_link;
  EXPECT_FALSE(through_link.open("incoming", true, &reason));
  dsz::FileSink over_file;
  EXPECT_FALSE(over_file.open("outside", false, &reason));
  EXPECT_EQ(support::read_file(dir.file("outside")), "untouched");
}

// Small writes gather before they reach the file: all of them are there
// after the close, and after a sink that was never closed (a try that
// broke off keeps what it received).
TEST(FileSink, StoresEverySmallWriteByTheCloseOrTheEnd) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "never closed");
    InTempDir dir;
    std::string reason;
    {
      dsz::FileSink sink;
      ASSERT_TRUE(sink.open("incoming", false, &reason)) << reason;
      std::uint64_t start = 0;
      ASSERT_TRUE(sink.accept(offered("F", bytes.size()), &start, &reason)) << reason;
      std::size_t at = 0;
      for (std::size_t piece : {128u, 1024u, 70000u, 1u, 100000u}) {
        ASSERT_TRUE(sink_write(&sink, bytes.substr(at, piece)));
        at += piece;
      }
      ASSERT_TRUE(sink_write(&sink, bytes.substr(at)));
      EXPECT_EQ(sink.held(), bytes.size());
      if (closed) {
        ASSERT_TRUE(sink.close(&reason)) << reason;
      }
    }
    EXPECT_TRUE(support::read_file(dir.file("incoming")) == bytes);
  }
}

TEST(FileSource, ReadsTheOpenFileAtAnyOffset) {
  InTempDir dir;
  support::write_file("DATA.BIN", "0123456789");
  chmod("DATA.BIN", 0640);
  dsz::FileSource source;
  std::string reason;
  ASSERT_TRUE(source.open("DATA.BIN", &reason)) << reason;
  EXPECT_EQ(source.offer().name, "DATA.BIN");
  EXPECT_EQ(source.offer().size, 10u);
  EXPECT_EQ(source.offer().mode, 0100640u) << "a regular file's type and permissions";
  // The name may change hands after the open: the open file is read.
  ASSERT_EQ(unlink("DATA.BIN"), 0);
  support::write_file("DATA.BIN", "somebody else's");
  unsigned char buf[8];
  std::size_t got = 0;
  ASSERT_TRUE(source.read_at(7, buf, sizeof buf, &got, &reason));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "789");
  ASSERT_TRUE(source.read_at(0, buf, 4, &got, &reason));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "0123");
  ASSERT_EQ(symlink("DATA.BIN", "LINK.BIN"), 0);
  dsz::FileSource link;
  EXPECT_FALSE(link.open("LINK.BIN", &reason));
  EXPECT_NE(reason.find("symbolic link"), std::string::npos) << reason;
}

// A send reads ahead of the protocol: pieces in order, going back (a
// receiver's ZRPOS), larger than the read-ahead and at the file's end all
// come back as the file holds them.
TEST(FileSource, ServesEveryPieceAsTheFileHoldsIt) {
  InTempDir dir;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>(i * 13 + i / 1000));
  support::write_file("DATA.BIN", bytes);
  dsz::FileSource source;
  std::string reason;
  ASSERT_TRUE(source.open("DATA.BIN", &reason)) << reason;
  struct Piece {
    std::uint64_t at;
    std::size_t n;
  };
  const Piece pieces[] = {{0, 1024},      {1024, 65000},  {66024, 1024},  {67048, 8192},
                          {1000, 200},    {65530, 10},    {0, 200000},    {250000, 65536},
                          {299990, 1024}, {300000, 1024}, {400000, 16}};
  for (const Piece& p : pieces) {
    SCOPED_TRACE(std::to_string(p.at) + "+" + std::to_string(p.n));
    std::string buf(p.n, '\0');
    std::size_t got = 0;
    ASSERT_TRUE(source.read_at(p.at, reinterpret_cast<unsigned char*>(&buf[0]), p.n, &got, &reason))
        << reason;
    buf.resize(got);
    const std::string want = p.at < bytes.size() ? bytes.substr(p.at, p.n) : "";
    EXPECT_TRUE(buf == want) << got << " bytes";
  }
}

// Files past 32 bits of size, dated past 32 bits of seconds (2038), as a
// 32-bit system holds them too: offered whole, with their date, and read
// at offsets past 4 GiB.  Sparse, so they take no room.
TEST(FileSource, OffersAndReadsFilesOver4GiBDatedAfter2038) {
  struct Case {
    std::uint64_t size;
    std::int64_t mtime;
  };
  const Case cases[] = {
      {(1ull << 31) + 1, (1ll << 31) + 1},        // 2038-01-19, a second past 32-bit time
      {(1ull << 32) + 5, 4102444800ll},           // 2100-01-01
      {5 * (1ull << 30) + 3, (1ll << 32) + 1},    // 2106-02-07, past unsigned 32-bit time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    InTempDir dir;
    {
      support::write_file("BIG.ISO", "");
      ASSERT_EQ(truncate("BIG.ISO", static_cast<off_t>(c.size)), 0);
      std::FILE* f = std::fopen("BIG.ISO", "r+b");
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(fseeko(f, static_cast<off_t>(c.size - 2), SEEK_SET), 0);
      std::fputs("END", f);  // one byte past the old end: the file grows by one
      std::fclose(f);
      const timespec times[2] = {{static_cast<time_t>(c.mtime), 0}, {static_cast<time_t>(c.mtime), 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, "BIG.ISO", times, 0), 0);
    }
    dsz::FileSource source;
    std::string reason;
    ASSERT_TRUE(source.open("BIG.ISO", &reason)) << reason;
    EXPECT_EQ(source.offer().size, c.size + 1);
    EXPECT_EQ(source.offer().mtime, c.mtime);
    unsigned char buf[8];
    std::size_t got = 0;
    ASSERT_TRUE(source.read_at(c.size - 3, buf, sizeof buf, &got, &reason)) << reason;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), std::string("\0END", 4));
  }
}

TEST(ProgressLine, SaysFileBytesRateAndTimeLeft) {
  struct Case {
    std::string name;
    std::uint64_t done, total, moved;
    long long ms;
    const char* line;
  };
  const Case cases[] = {
      {"GAME.ZIP", 1258291, 4194304, 1258291, 5000, "GAME.ZIP 1.2 MiB of 4.0 MiB, 245.8 KiB/s, 0:12 left\n"},
      {"A.BIN", 500, 0, 500, 1000, "A.BIN 500 B, 500 B/s\n"},
      {"A.BIN", 1024, 1024, 1024, 1000, "A.BIN 1.0 KiB of 1.0 KiB, 1.0 KiB/s\n"},
      // A resumed try: the rate counts only what this try moved.
      {"R.BIN", 3000, 6000, 1000, 1000, "R.BIN 2.9 KiB of 5.9 KiB, 1000 B/s, 0:03 left\n"},
      {"SLOW", 0, 7200000, 0, 0, "SLOW 0 B of 6.9 MiB, 0 B/s\n"},
      {"BIG", 1, 360001, 100, 1000, "BIG 1 B of 351.6 KiB, 100 B/s, 1:00:00 left\n"},
      {std::string("E\x1B[2J\n", 6), 1, 0, 1, 1000, "E?[2J? 1 B, 1 B/s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(dsz::progress_line(c.name, c.done, c.total, c.moved, c.ms), c.line);
  }
}

}  // namespace
