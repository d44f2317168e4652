/*
 * Applies both age limits strictly: exactly 3600 seconds unnamed still stays.
 */
#include "common/partial_uploads.h"

bool partial_upload_expired(std::int64_t age, bool names_known, bool named) {
  if (age > kPartialUploadLifetime) return true;
  return names_known && !named && age > kUnnamedPartialGrace;
}
