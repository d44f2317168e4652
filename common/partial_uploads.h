// The store of uploads that broke off: what came of a receive that ended
// early, kept for the next try of the same file as ".dsz-partial/FILE"
// (kPartialUploadDir) in the working directory.  The directory is private
// (0700) and hidden, like every name the door's file traffic never
// offers, lists or counts.  Only ZModem continues from them.
//
// dsz takes a file's partial out of the store with one rename into its
// own private receive directory and puts it back only when it breaks off
// again, so two transfers never share one and nothing in the store is
// ever being written: removing a partial can never cut into a live
// transfer.
//
// Both programs keep the store tidy through the same sweep: dsz at each
// receive, by age alone (it knows nothing of requests); the door at each
// session, by age and by the requests that still name a partial's file.
//
// The store is used only while it is a plain directory of this user's;
// no call follows a link, and none removes anything outside the store.

#ifndef VORNIX_COMMON_PARTIAL_UPLOADS_H_
#define VORNIX_COMMON_PARTIAL_UPLOADS_H_

#include <cstdint>
#include <functional>
#include <string>

// A partial last changed more than this many seconds ago is never taken
// again and goes at the next sweep.
constexpr std::int64_t kPartialUploadLifetime = 7 * 24 * 60 * 60;

// A partial that no request names goes at the door's sweep once it has
// been left unchanged this long: every try is made for a request that
// stands when it starts, so such a partial belongs to none.  The hour is
// a margin for what the door cannot account for at that moment (a table
// being put back from a copy, dsz run by hand): such a partial is not
// removed the moment it appears.
constexpr std::int64_t kUnnamedPartialGrace = 60 * 60;

// Moves the partial of `file` (a bare name) to `to`, when it has one that
// is younger than kPartialUploadLifetime.  False, with nothing moved,
// otherwise.
bool take_partial_upload(const std::string& file, const std::string& to);

// Keeps the file at `from` as the partial of `file`, replacing an older
// one; the store is made when missing.  False when it cannot (`from` is
// then left where it is).
bool keep_partial_upload(const std::string& from, const std::string& file);

// Removes the partial of `file`, if any; a name that is not a plain file
// name removes nothing.
void drop_partial_upload(const std::string& file);

// Whether a file is named by a request that stands (letter case is the
// caller's to ignore).
using PartialNamed = std::function<bool(const std::string& file)>;

// Removes every partial last changed more than kPartialUploadLifetime ago
// and, when `named` is given, every partial whose file `named` says no
// request names and that has been unchanged for kUnnamedPartialGrace.
// Links in the store are removed as names, never followed; directories
// in it are left alone.
// REQUIRES: while `named` is given, nothing can add a request (the
// caller holds the requests table's lock).
void sweep_partial_uploads(const PartialNamed& named = nullptr);

// The sweep's rule for one partial unchanged for `age` seconds, whose
// file is named by a request (`named`) or, with `names_known` false, of
// which nothing is known but its age.
bool partial_upload_expired(std::int64_t age, bool names_known, bool named);

#endif  // VORNIX_COMMON_PARTIAL_UPLOADS_H_
