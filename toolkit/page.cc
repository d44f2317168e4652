// Paging the sysop: the caller gives a reason, the page rings for a
// bounded time, and the caller hears whether the sysop came.  The sysop's
// console answers through the answerer it sets (session.h).

#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace {

constexpr int kReasonLength = 60;
// The page rings kRings times, kRingMs apart: half a minute in all.
constexpr int kRings = 10;
constexpr int kRingMs = 3000;
// How often, while it rings, the answerer is asked.
constexpr int kAnswerPollMs = 500;

odk::PageAnswerer g_answerer = nullptr;

bool answered() { return g_answerer != nullptr && g_answerer(); }

}  // namespace

namespace odk {

void set_page_answerer(PageAnswerer answerer) { g_answerer = answerer; }

}  // namespace odk

void od_page() {
  odk::ensure_started();
  od_disp_str("\r\n\r\n Reason for chat (Enter alone cancels): ");
  char reason[kReasonLength + 1];
  od_input_str(reason, kReasonLength, ' ', 255);
  if (reason[0] == '\0') return;

  odk::log_event(kLogPage);
  // The reason is the caller's own typing: the log only says one was given
  // (the sysop's console shows it on the mirrored screen).
  odk::log_event("Caller gave a reason for chat");

  od_disp_str(" Paging the sysop");
  for (int ring = 0; ring < kRings; ++ring) {
    od_disp_str(" .");
    for (int waited = 0; waited < kRingMs; waited += kAnswerPollMs) {
      if (answered()) return;
      od_sleep(kAnswerPollMs);
    }
  }
  if (answered()) return;
  od_disp_str(
      "\r\n\r\n The sysop is not available right now; please try again later."
      "\r\n Press any key to continue...");
  od_get_key(true);
}
