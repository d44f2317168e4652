// The telnet codec: the caller's keys on the door's line (CR NUL and CR
// LF are one CR), and dsz's byte stream, where BINARY mode is asked of
// the caller's client, its answers read where they come in the stream,
// and the modes put back.

#include "base/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A split of 0 decodes in one call, otherwise in pieces of `split` bytes with a shorter last one:
// 20000 bytes by 7 make 2857 full pieces and one of a single byte. One decoder serves all pieces,
// so what it remembers between calls is tested too.
std::string decode_all(const std::string& in, std::size_t split = 0) {
  TelnetDecoder d(TelnetCr::kLineEnd);
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  if (split == 0) {
    d.decode(p, in.size(), &out);
  } else {
    for (std::size_t i = 0; i < in.size(); i += split) {
      d.decode(p + i, std::min(split, in.size() - i), &out);
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string in;
  std::string want;
};

TEST(Telnet, DecodesCommandsAwayAndKeepsData) {
  // Strings holding a zero byte need their length given, or they would end there. "b" stands in a
  // literal of its own because \xFFb would be read as one longer hex escape. Inside a
  // sub-negotiation FF FF does not end it; only FF F0 does, so the q is dropped and k is the first
  // data byte.
  const Case cases[] = {
      {"plain", "hello", "hello"},
      {"doubled IAC is 0xFF", std::string("a\xFF\xFF" "b", 4), std::string("a\xFF" "b", 3)},
      {"negotiation dropped", std::string("\xFF\xFB\x01x\xFF\xFD\x03y", 8), "xy"},
      {"two-byte command dropped", std::string("\xFF\xF1z", 3), "z"},
      {"sub-negotiation dropped", std::string("\xFF\xFA\x18\x00xterm\xFF\xF0k", 12), "k"},
      {"IAC IAC inside sub-negotiation", std::string("\xFF\xFA\x18\xFF\xFFq\xFF\xF0k", 9), "k"},
      {"CR NUL is CR", std::string("a\r\0b", 4), "a\rb"},
      {"CR LF is CR", "a\r\nb", "a\rb"},
      {"lone LF kept", "a\nb", "a\nb"},
      {"CR CR", "\r\r", "\r\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_all(c.in), c.want) << c.name;
    // Single bytes put a read boundary inside each command and after each CR. "\r\r" ends in a CR
    // with no call to follow, so a CR must come out at once and the NUL or LF after it be dropped
    // by memory.
    EXPECT_EQ(decode_all(c.in, 1), c.want) << c.name << " split byte by byte";
  }
}

TEST(Telnet, EncodingDoublesEveryIac) {
  // There is no CR in this input, so the line-end rule of decode_all plays no part in the round
  // trip. Three of the four bytes are IAC, which makes 4 + 3 = 7 encoded.
  std::string in("\xFF\x01\xFF\xFF", 4);
  std::string out;
  telnet_encode(reinterpret_cast<const unsigned char*>(in.data()), in.size(), &out);
  EXPECT_EQ(out, std::string("\xFF\xFF\x01\xFF\xFF\xFF\xFF", 7));
  // What is encoded decodes back to itself.
  EXPECT_EQ(decode_all(out), in);
}

TEST(Telnet, NoiseNeverProducesMoreThanItTook) {
  std::string noise;
  unsigned v = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A fixed start value gives the same noise on each run, and unsigned arithmetic wraps without
    // overflow. The byte is taken from bit 16 up because the low bits of such a generator repeat
    // after a short period.
    v = v * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(v >> 16));
  }
  EXPECT_LE(decode_all(noise, 7).size(), noise.size());
}

// The third byte is telnet option 0, BINARY, which needs the explicit length 3 to be kept. WILL
// and WONT speak of the sender's own direction, DO and DONT of the other side's.
const std::string kWillBinary("\xFF\xFB\x00", 3);
const std::string kWontBinary("\xFF\xFC\x00", 3);
const std::string kDoBinary("\xFF\xFD\x00", 3);
const std::string kDontBinary("\xFF\xFE\x00", 3);
const std::string kCrNul("\r\0", 2);

// Decodes `pieces` one call each.
std::string decode(TelnetDecoder* d, const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& p : pieces) d->decode(p.data(), p.size(), &out);
  return out;
}

TEST(DszTelnetCodec, CrNulIsDataOnlyFromTheClientsAgreementOn) {
  struct StreamCase {
    const char* what;
    // Whether binary_request is called before the data. Without it a WILL BINARY from the caller
    // must leave the CR NUL rule as it was.
    bool asked;
    std::vector<std::string> from_caller;
    std::string data;
  };
  const StreamCase cases[] = {
      {"not asked: CR NUL is CR", false, {"A" + kCrNul + "B"}, "A\rB"},
      {"not asked: CR LF is two bytes of data", false, {"A\r\nB"}, "A\r\nB"},
      {"not asked: an unasked WILL BINARY changes nothing", false, {kWillBinary + kCrNul}, "\r"},
      {"agreed: from the WILL on", true, {kCrNul + kWillBinary + kCrNul + "x"}, "\r" + kCrNul + "x"},
      {"agreed, the answer split across reads", true, {"\xFF", "\xFB", std::string("\0\r", 2),
                                                       std::string("\0", 1)}, kCrNul},
      {"agreed: CR LF and 0xFF as ever", true, {kWillBinary + "\r\n\xFF\xFF"}, "\r\n\xFF"},
      {"refused: CR NUL stays CR", true, {kWontBinary + kCrNul}, "\r"},
      {"no answer: CR NUL stays CR", true, {kCrNul}, "\r"},
      {"agreed, then WONT: CR again", true, {kWillBinary + kCrNul + kWontBinary + kCrNul},
       kCrNul + "\r"},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    // With kNulOnly a CR LF stays two bytes whether or not binary was agreed; only CR NUL changes
    // meaning. In the "from the WILL on" case the pair before the WILL yields one byte and the
    // pair after it two.
    TelnetDecoder d(TelnetCr::kNulOnly);
    if (c.asked) {
      // The call does more than return the request: it also marks BINARY as asked, and the agreed
      // cases depend on that.
      EXPECT_EQ(d.binary_request(), kDoBinary + kWillBinary);
    }
    EXPECT_EQ(decode(&d, c.from_caller), c.data);
  }
}

TEST(DszTelnetCodec, RestorePutsBackOnlyWhatWasAgreed) {
  struct RestoreCase {
    const char* what;
    std::string answers;
    std::string restore;
  };
  // DONT takes back the client's WILL and WONT takes back dsz's own sending after a DO, each only
  // if that direction was agreed: WILL with DONT gives a DONT alone.
  const RestoreCase cases[] = {
      {"both ways", kWillBinary + kDoBinary, kDontBinary + kWontBinary},
      {"the client's sending only", kWillBinary + kDontBinary, kDontBinary},
      {"dsz's sending only", kWontBinary + kDoBinary, kWontBinary},
      {"refused", kWontBinary + kDontBinary, ""},
      {"no answer", "", ""},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetDecoder d(TelnetCr::kNulOnly);
    // The returned bytes are not needed here, but without the call the answers that follow would
    // count as unasked.
    d.binary_request();
    decode(&d, {c.answers});
    // Restoring also clears the decoder's state, so the late WILL BINARY below is again an unasked
    // one and its CR NUL gives a single CR.
    EXPECT_EQ(d.binary_restore(), c.restore);
    // Back to the ordinary coding, whatever came later.
    EXPECT_EQ(decode(&d, {kWillBinary + kCrNul}), "\r");
    EXPECT_EQ(d.caller_sends_binary(), BinaryAnswer::kNotAsked);
  }
}

}  // namespace
