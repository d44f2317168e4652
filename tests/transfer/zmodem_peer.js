// A ZModem peer on zmodem.js for the engine's tests, over standard input
// and output:
//   node zmodem_peer.js receive OUT   take the file offered, write it to OUT
//   node zmodem_peer.js send FILE     offer FILE and send it
// Exit status 0 when the session ended cleanly, 3 when the file was
// skipped, 1 on anything else.
'use strict';
const fs = require('fs');
const path = require('path');
const Zmodem = require(path.join(__dirname, 'node', 'node_modules', 'zmodem.js'));

const [role, file] = process.argv.slice(2);
const done = (status) => process.stdout.write('', () => process.exit(status));
process.on('uncaughtException', (e) => { process.stderr.write(String(e) + '\n'); done(1); });
process.on('unhandledRejection', (e) => { process.stderr.write(String(e) + '\n'); done(1); });

function receive(session) {
  session.on('offer', (offer) => {
    const pieces = [];
    offer.on('input', (octets) => pieces.push(Buffer.from(octets)));
    offer.accept().then(() => fs.writeFileSync(file, Buffer.concat(pieces)));
  });
  session.on('session_end', () => done(0));
  session.start();
}

function send(session) {
  const data = fs.readFileSync(file);
  session.send_offer({
    name: path.basename(file), size: data.length, mtime: new Date(),
    files_remaining: 1, bytes_remaining: data.length,
  }).then((xfer) => {
    if (!xfer) return session.close().then(() => done(3));
    for (let at = 0; at < data.length; at += 8192) xfer.send(Array.from(data.subarray(at, at + 8192)));
    return xfer.end().then(() => session.close()).then(() => done(0));
  });
}

const sentry = new Zmodem.Sentry({
  to_terminal() {},
  sender(octets) { process.stdout.write(Buffer.from(octets)); },
  on_detect(detection) {
    const session = detection.confirm();
    if (session.type === 'receive') receive(session); else send(session);
  },
  on_retract() {},
});
process.stdin.on('data', (buf) => sentry.consume(Array.from(buf)));
process.stdin.on('end', () => done(1));
