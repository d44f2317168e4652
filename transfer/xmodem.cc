/*
 * Moves one file by XModem over the block layer in xy. Sending waits for the receiver's start,
 * then sends the blocks. Receiving has the sink accept the file before any block is asked for,
 * then stores, acknowledges and counts each block until the end of file.
 */
#include "transfer/xmodem.h"

#include "transfer/xmodem_block.h"

namespace dsz {

bool xmodem_send(LinePort* port, SendSource* source, const OfferedFile& file, const XyOptions& options,
                 Progress* progress, std::string* reason) {
  xy::BlockSender sender(port, options);
  return sender.wait_start(reason) && sender.send_file(source, file, false, progress, reason);
}

bool xmodem_receive(LinePort* port, ReceiveSink* sink, const XyOptions& options, Progress* progress,
                    std::string* reason) {
  xy::BlockReceiver receiver(port, options, true);
  std::uint64_t start_at = 0;
  std::string why;
  if (!sink->accept(OfferedFile{}, &start_at, &why)) return receiver.fail(reason, why);
  if (start_at != 0) return receiver.fail(reason, "XModem cannot resume a file partway");

  xy::Block block;
  unsigned char want = 1;
  unsigned char ask = xy::kAskCrc;
  std::uint64_t done = 0;
  for (;;) {
    switch (receiver.next(want, ask, done > 0, &block, reason)) {
      case xy::BlockReceiver::Next::kFailed:
        return false;
      case xy::BlockReceiver::Next::kEndOfFile:
        receiver.ack();
        return true;
      case xy::BlockReceiver::Next::kBlock:
        break;
    }
    // Stored before the ACK, because the sender moves on once it has that.
    if (!sink->write(block.data, block.size, &why)) return receiver.fail(reason, why);
    if (!receiver.ack()) {
      *reason = receiver.line()->end_reason();
      return false;
    }
    done += block.size;
    if (progress != nullptr) progress->moved(done, 0);
    // One byte wide, so 255 is followed by 0.
    ++want;
    // The CRC request goes only with the wait for block 1.
    ask = 0;
  }
}

}  // namespace dsz
