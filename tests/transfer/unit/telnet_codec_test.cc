// dsz's telnet coding: BINARY mode asked of the caller's client, its
// answers read where they come in the stream, and the modes put back.

#include "transfer/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dsz::BinaryAnswer;
using dsz::TelnetDecoder;

// Each is IAC, a verb and option 0, BINARY. The length is given because the option byte is zero
// and a C string would end before it.
const std::string kWillBinary("\xFF\xFB\x00", 3);
const std::string kWontBinary("\xFF\xFC\x00", 3);
const std::string kDoBinary("\xFF\xFD\x00", 3);
const std::string kDontBinary("\xFF\xFE\x00", 3);
const std::string kCrNul("\r\0", 2);

// Decodes `pieces` one call each.
std::string decode(TelnetDecoder* d, const std::vector<std::string>& pieces) {
  // One decoder and one output serve all the pieces, so a command or a CR NUL split between two
  // calls has to be carried over inside the decoder.
  std::string out;
  for (const std::string& p : pieces) d->decode(p.data(), p.size(), &out);
  return out;
}

TEST(DszTelnetCodec, CrNulIsDataOnlyFromTheClientsAgreementOn) {
  struct Case {
    const char* what;
    bool asked;
    std::vector<std::string> from_caller;
    std::string data;
  };
  // In ordinary telnet coding CR NUL stands for a lone CR; in binary both bytes are data. The
  // change takes effect at the WILL's place in the stream: CR NUL, WILL, CR NUL, x decodes to CR,
  // then CR NUL, then x. In the split row the third piece both ends the answer and brings the CR
  // whose NUL comes in the fourth. A doubled 0xFF is one data byte in either mode.
  const Case cases[] = {
      {"not asked: CR NUL is CR", false, {"A" + kCrNul + "B"}, "A\rB"},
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetDecoder d;
    // Asking is what makes a later WILL count; without this call the decoder ignores it, as the
    // second row shows.
    if (c.asked) {
      EXPECT_EQ(d.binary_request(), kDoBinary + kWillBinary);
    }
    EXPECT_EQ(decode(&d, c.from_caller), c.data);
  }
}

TEST(DszTelnetCodec, RestorePutsBackOnlyWhatWasAgreed) {
  struct Case {
    const char* what;
    std::string answers;
    std::string restore;
  };
  // The directions are settled separately. The client's WILL is undone with DONT and its DO with
  // WONT, so a refused direction sends nothing.
  const Case cases[] = {
      {"both ways", kWillBinary + kDoBinary, kDontBinary + kWontBinary},
      {"the client's sending only", kWillBinary + kDontBinary, kDontBinary},
      {"dsz's sending only", kWontBinary + kDoBinary, kWontBinary},
      {"refused", kWontBinary + kDontBinary, ""},
      {"no answer", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetDecoder d;
    d.binary_request();
    decode(&d, {c.answers});
    EXPECT_EQ(d.binary_restore(), c.restore);
    // Back to the ordinary coding, whatever came later.
    EXPECT_EQ(decode(&d, {kWillBinary + kCrNul}), "\r");
    // The restore ends the asking, so the WILL decoded just above, though it came after, is not
    // taken as an agreement.
    EXPECT_EQ(d.caller_sends_binary(), BinaryAnswer::kNotAsked);
  }
}

}  // namespace
