#include "transfer/ymodem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "transfer/xmodem_block.h"

namespace dsz {
namespace {

using xy::Block;
using xy::BlockReceiver;

// Bytes past the size the sender gave that are dropped before it counts
// as a sender that will not stop: far more than any last block pads.
constexpr std::uint64_t kOverrunLimit = 64 * 1024;

std::string octal(std::uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (value & 7)));
    value >>= 3;
  } while (value != 0);
  return digits;
}

// Block 0's data for `file`, NUL-padded to its block; "" when the name
// and the fields do not fit in 1K.
std::string header_for(const OfferedFile& file) {
  std::string header = file.name;
  header.push_back('\0');
  if (file.size_known) {
    header += std::to_string(file.size) + " " + octal(file.mtime > 0 ? static_cast<std::uint64_t>(file.mtime) : 0) +
              " " + octal(file.mode);
  }
  header.push_back('\0');
  if (header.size() > xy::kLongBlock) return "";
  header.resize(header.size() <= xy::kShortBlock ? xy::kShortBlock : xy::kLongBlock, '\0');
  return header;
}

// Reads a number in `base` at *at in `text`; false when it does not fit
// 64 bits.  No digits: *value 0 and *found false.
bool read_number(const std::string& text, std::size_t* at, unsigned base, std::uint64_t* value, bool* found) {
  *value = 0;
  *found = false;
  for (; *at < text.size(); ++*at) {
    const unsigned digit = static_cast<unsigned char>(text[*at]) - '0';
    if (digit >= base) break;
    if (*value > (UINT64_MAX - digit) / base) return false;
    *value = *value * base + digit;
    *found = true;
  }
  return true;
}

// What block 0 says of its file.  False with *fault for a block that
// names nothing or gives a size no file has.
bool parse_header(const Block& block, OfferedFile* file, std::string* fault) {
  const auto* data = reinterpret_cast<const char*>(block.data);
  const void* nul = std::memchr(data, 0, block.size);
  if (nul == nullptr) {
    *fault = "block 0 holds no end to the file's name";
    return false;
  }
  const std::size_t name_size = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
  file->name.assign(data, name_size);
  const char* rest = data + name_size + 1;
  const std::size_t rest_size = block.size - name_size - 1;
  const std::string fields(rest, strnlen(rest, rest_size));

  std::size_t at = 0;
  std::uint64_t value = 0;
  bool found = false;
  if (!read_number(fields, &at, 10, &value, &found) || value > static_cast<std::uint64_t>(INT64_MAX)) {
    *fault = "block 0 gives a size no file has";
    return false;
  }
  file->size = value;
  file->size_known = found;
  // The time and the mode are only kept when they read whole.
  if (found && at < fields.size() && fields[at] == ' ') {
    ++at;
    if (read_number(fields, &at, 8, &value, &found) && found && value <= static_cast<std::uint64_t>(INT64_MAX))
      file->mtime = static_cast<std::int64_t>(value);
    if (at < fields.size() && fields[at] == ' ') {
      ++at;
      if (read_number(fields, &at, 8, &value, &found) && found && value <= UINT32_MAX)
        file->mode = static_cast<std::uint32_t>(value);
    }
  }
  return true;
}

// Asks for a block 0.  An EOT here is the last file's EOT again (our ACK
// was lost): acknowledged, and block 0 asked for again.
BlockReceiver::Next next_header(BlockReceiver* receiver, const XyOptions& options, Block* block,
                                std::string* reason) {
  for (int eots = 0;; ++eots) {
    const BlockReceiver::Next next = receiver->next(0, xy::kAskCrc, false, block, reason);
    if (next != BlockReceiver::Next::kEndOfFile) return next;
    if (eots == options.retries) {
      receiver->fail(reason, "the sender sent its end of file " + std::to_string(eots) + " times");
      return BlockReceiver::Next::kFailed;
    }
    receiver->ack();
  }
}

// Takes the file's blocks from block 1 to its EOT (not yet acknowledged).
bool receive_data(BlockReceiver* receiver, ReceiveSink* sink, const OfferedFile& file, Progress* progress,
                  std::string* reason) {
  Block block;
  unsigned char want = 1;
  unsigned char ask = xy::kAskCrc;
  std::uint64_t kept = 0;
  std::uint64_t dropped = 0;
  for (;;) {
    switch (receiver->next(want, ask, true, &block, reason)) {
      case BlockReceiver::Next::kFailed:
        return false;
      case BlockReceiver::Next::kEndOfFile:
        if (file.size_known && kept < file.size)
          return receiver->fail(reason, "the file ended at " + std::to_string(kept) + " of its " +
                                            std::to_string(file.size) + " bytes");
        return true;
      case BlockReceiver::Next::kBlock:
        break;
    }
    std::size_t keep = block.size;
    if (file.size_known) keep = static_cast<std::size_t>(std::min<std::uint64_t>(keep, file.size - kept));
    dropped += block.size - keep;
    if (dropped > kOverrunLimit) return receiver->fail(reason, "the sender went on far past the size it gave");
    std::string why;
    if (keep > 0 && !sink->write(block.data, keep, &why)) return receiver->fail(reason, why);
    if (!receiver->ack()) {
      *reason = receiver->line()->end_reason();
      return false;
    }
    kept += keep;
    if (progress != nullptr) progress->moved(kept, file.size_known ? file.size : 0);
    ++want;
    ask = 0;
  }
}

}  // namespace

bool ymodem_send(LinePort* port, SendSource* source, const OfferedFile& file, const XyOptions& options,
                 Progress* progress, std::string* reason) {
  const std::string header = header_for(file);
  if (header.empty()) {
    send_cancel(port);
    *reason = "the file's name is too long for YModem";
    return false;
  }
  static const unsigned char kEndOfBatch[xy::kShortBlock] = {};
  xy::BlockSender sender(port, options);
  return sender.wait_start(reason) &&
         sender.send_block(0, reinterpret_cast<const unsigned char*>(header.data()), header.size(), reason) &&
         sender.wait_start(reason) && sender.send_file(source, file, file.size_known, progress, reason) &&
         sender.wait_start(reason) && sender.send_block(0, kEndOfBatch, sizeof kEndOfBatch, reason);
}

bool ymodem_receive(LinePort* port, ReceiveSink* sink, const XyOptions& options, Progress* progress,
                    YmodemReceived* received, std::string* reason) {
  *received = YmodemReceived{};
  BlockReceiver receiver(port, options, false);
  Block block;
  if (next_header(&receiver, options, &block, reason) == BlockReceiver::Next::kFailed) return false;
  if (block.data[0] == 0) {
    receiver.ack();
    *reason = "the sender offered no file";
    return false;
  }
  OfferedFile file;
  std::string why;
  if (!parse_header(block, &file, &why)) return receiver.fail(reason, why);
  std::uint64_t start_at = 0;
  if (!sink->accept(file, &start_at, &why)) return receiver.fail(reason, why);
  if (start_at != 0) return receiver.fail(reason, "YModem cannot resume a file partway");
  if (!receiver.ack()) {
    *reason = receiver.line()->end_reason();
    return false;
  }
  received->file = file;
  if (!receive_data(&receiver, sink, file, progress, reason)) return false;
  receiver.ack();

  // The file is whole; what follows decides only the note.
  if (next_header(&receiver, options, &block, &why) == BlockReceiver::Next::kFailed) {
    received->note = "the batch's end never came: " + why;
  } else if (block.data[0] == 0) {
    receiver.ack();
  } else {
    receiver.fail(&why, "");
    received->note = "the sender offered a second file, which was refused: only the first was taken";
  }
  return true;
}

}  // namespace dsz
