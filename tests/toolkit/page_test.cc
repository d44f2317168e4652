// Paging the sysop on a scripted line and a fake clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/fake_line.h"
#include "toolkit/toolkit.h"

namespace {

using support::FakeState;

// Each test gets a fresh plain session whose input, output and clock live in state_. TearDown
// takes the answerer away as well as the session, so that one test's answerer cannot pick up the
// next test's page.
class Page : public ::testing::Test {
 protected:
  void SetUp() override { support::start(&state_, false); }
  void TearDown() override {
    odk::set_page_answerer(nullptr);
    odk::reset_for_testing();
  }
  std::string out() {
    // Output may still sit in the toolkit's buffer; without the flush a search of state_.output
    // could miss it.
    odk::flush();
    return state_.output;
  }
  FakeState state_;
};

TEST_F(Page, EmptyReasonCancelsThePage) {
  state_.input.push_back("\r");
  long long before = state_.clock.now;
  od_page();
  EXPECT_EQ(out().find("Paging"), std::string::npos);
  EXPECT_EQ(state_.clock.now, before);
}

TEST_F(Page, UnansweredPageRingsHalfAMinuteThenSaysSo) {
  state_.input.push_back("help me\r");
  // The key pressed once the notice is up. od_page must take it, so the read that ends this test
  // finds nothing.
  state_.input.push_back("x");
  long long before = state_.clock.now;
  od_page();
  std::string o = out();
  EXPECT_NE(o.find("help me\n\r"), std::string::npos) << "the reason is echoed";
  EXPECT_NE(o.find("Paging the sysop . . . . . . . . . ."), std::string::npos) << o;
  EXPECT_NE(o.find("The sysop is not available"), std::string::npos) << o;
  if (std::getenv("VNX_DELAY_SCALE") == nullptr) {  // pauses at their own length
    long long rang = state_.clock.now - before;
    EXPECT_GE(rang, 30000);
    EXPECT_LT(rang, 35000);
  }
  EXPECT_EQ(od_get_key(false), 0) << "the key after the notice was taken";
}

int g_polls = 0;
// Returns false, false, then true, so ringing must stop after exactly three polls. The count is a
// global because the function has no argument to carry it.
bool answer_on_third_poll() { return ++g_polls >= 3; }

TEST_F(Page, AnswererEndsTheRingingWithoutTheNotice) {
  g_polls = 0;
  odk::set_page_answerer(answer_on_third_poll);
  state_.input.push_back("chat?\r");
  od_page();
  EXPECT_EQ(g_polls, 3);
  EXPECT_EQ(out().find("not available"), std::string::npos);
}

}  // namespace
