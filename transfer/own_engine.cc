#include "transfer/own_engine.h"

#include "common/partial_uploads.h"
#include "transfer/caller_port.h"
#include "transfer/file_sink.h"
#include "transfer/file_source.h"
#include "transfer/own_protocols.h"
#include "transfer/progress_report.h"
#include "transfer/receive_dir.h"

namespace dsz {
namespace {

// How long a transfer on a telnet line waits for the client's answers to
// the request for BINARY mode: a client answers within a round trip, and
// one that never answers costs no more than this.
constexpr int kBinaryAnswerMs = 1500;

ProtocolLine protocol_line(const TransferRequest& request, CallerPort* port) {
  ProtocolLine told;
  told.telnet = request.line.telnet;
  told.hosted = request.line.hosted;
  // ZModem escapes what the line needs: whether the client is in BINARY
  // mode decides that on a telnet line.
  if (told.telnet && request.protocol == Protocol::kZModem) {
    told.binary_agreed = port->binary_agreed(kBinaryAnswerMs);
  }
  return told;
}

// The protocol's result made final: every byte written has gone, and a
// failure carries the port's reason where the port ended the transfer.
bool settle_result(bool ok, CallerPort* port, std::string* reason) {
  if (ok && !port->flush()) ok = false;
  if (!ok && port->end() != RelayEnd::kFinished) *reason = port->end_reason();
  if (!ok && reason->empty()) *reason = "the transfer failed";
  return ok;
}

}  // namespace

bool own_send(const TransferRequest& request, CallerLine* line, std::string* reason) {
  FileSource source;
  if (!source.open(request.file, reason)) return false;
  if (!protocol_built(request.protocol)) {
    return protocol_send(request.protocol, nullptr, nullptr, source.offer(), ProtocolLine(), nullptr, reason);
  }
  const bool zmodem = request.protocol == Protocol::kZModem;
  CallerPort port(line, request.limits, true, zmodem);
  ProgressReport progress(source.offer().name, request.status_fd);
  bool ok = protocol_send(request.protocol, &port, &source, source.offer(),
                          protocol_line(request, &port), &progress, reason);
  ok = settle_result(ok, &port, reason);
  if (!ok && port.caller_skipped()) {
    *reason = "the caller's program refused " + request.file + " (skipped)";
  }
  return ok;
}

bool own_receive(const TransferRequest& request, CallerLine* line, std::string* reason) {
  if (!protocol_built(request.protocol)) {
    return protocol_receive(request.protocol, nullptr, nullptr, ProtocolLine(), nullptr, reason);
  }
  const bool zmodem = request.protocol == Protocol::kZModem;
  sweep_partial_uploads();
  ReceiveDir dir;
  if (!dir.create(reason)) return false;
  const std::string path = dir.name() + "/" + kXModemName;
  // Only ZModem can ask the sender to go on from where a try broke off.
  const bool resumed = zmodem && take_partial_upload(request.file, path);
  FileSink sink;
  if (!sink.open(path, resumed, reason)) return false;
  CallerPort port(line, request.limits, false, zmodem);
  ProgressReport progress(request.file, request.status_fd);
  bool ok = protocol_receive(request.protocol, &port, &sink, protocol_line(request, &port),
                             &progress, reason);
  ok = settle_result(ok, &port, reason);
  std::string close_error;
  if (!sink.close(&close_error) && ok) {
    *reason = close_error;
    ok = false;
  }
  if (ok) {
    if (!dir.take_file(request.file, reason)) return false;
    drop_partial_upload(request.file);  // one an XModem or YModem receive could not use
    return true;
  }
  if (zmodem && sink.held() > 0 && !leaves_directory(sink.offer().name)) {
    keep_partial_upload(path, request.file);
  }
  return false;
}

}  // namespace dsz
