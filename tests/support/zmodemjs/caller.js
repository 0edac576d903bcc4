// caller.js - a caller's terminal program that speaks ZMODEM with zmodem.js
// (not lrzsz), for the engine's end-to-end tests.
//
//   node caller.js receive DIR [cancel|silent|skip AFTER]
//   node caller.js send FILE... [cancel|silent AFTER]
//
// The line is stdin (read) and stdout (write). `receive` takes every file
// offered into DIR; `send` offers the files in order. `cancel AFTER` sends
// the cancel sequence once AFTER bytes of file data have moved and keeps
// reading the line like a terminal; `silent AFTER` stops reading and
// writing then, with the line kept open, as a frozen program would;
// `skip AFTER` (receive only) turns the file in progress down then and
// takes the rest.
// Prints one line per finished file on stderr ("got NAME SIZE", "sent NAME
// SIZE"); exits 0 when the session ended well, 1 when it did not.
"use strict";
const fs = require("fs");
const path = require("path");
const Zmodem = require("zmodem.js");

// stdout is the line: what the library says for a person (console.log,
// console.warn) goes to stderr, as a terminal shows it on its screen.
for (const level of ["log", "info", "warn", "debug"]) {
  console[level] = (...words) => process.stderr.write(words.join(" ") + "\n");
}

const args = process.argv.slice(2);
const mode = args.shift();
let fault = null;
let faultAfter = 0;
if (args.length >= 2 && ["cancel", "silent", "skip"].includes(args[args.length - 2])) {
  faultAfter = Number(args.pop());
  fault = args.pop();
}
let moved = 0;
let ended = false;
let session = null;

function finish(code, why) {
  if (ended) return;
  ended = true;
  if (why) process.stderr.write(`caller: ${why}\n`);
  // A failed session leaves at once, as a terminal drops it: what it had
  // still queued for a peer that stopped reading would never drain.
  if (code !== 0) process.exit(code);
  // Let what was written reach the line before leaving.
  process.stdout.write("", () => process.exit(code));
}

// Counts file data; true when the fault is to happen now.
function faultDue(bytes) {
  moved += bytes;
  return fault !== null && moved >= faultAfter;
}

let discarding = false;  // after a cancel: what arrives is only shown

function goSilent() {
  process.stdin.pause();
  process.stdin.removeAllListeners("data");
  process.stderr.write("caller: silent\n");
  // Stays alive, holding the line open, until the test ends it.
  setInterval(() => {}, 1 << 30);
}

function doFault() {
  if (fault === null) return;
  const kind = fault;
  fault = null;
  if (kind === "silent") return goSilent();
  process.stderr.write("caller: cancel\n");
  // A terminal goes on reading (and showing) what arrives: a caller that
  // left would stop the line's own relay, which then could not pass the
  // cancel on.
  discarding = true;
  try {
    session.abort();
  } catch (e) {}
}

function receive(zsession, dir) {
  zsession.on("offer", (xfer) => {
    const name = xfer.get_details().name;
    const parts = [];
    let skipped = false;
    xfer.on("input", (payload) => {
      parts.push(Buffer.from(payload));
      if (!faultDue(payload.length)) return;
      if (fault === "skip") {
        fault = null;
        skipped = true;
        process.stderr.write(`skip ${name}\n`);
        xfer.skip();
        return;
      }
      doFault();
    });
    xfer.accept().then(() => {
      if (skipped) return;
      const data = Buffer.concat(parts);
      fs.writeFileSync(path.join(dir, path.basename(name)), data);
      process.stderr.write(`got ${name} ${data.length}\n`);
    }, () => {});
  });
  zsession.on("session_end", () => {
    if (!discarding) finish(zsession.aborted() ? 1 : 0);
  });
  zsession.start();
}

async function send(zsession, files) {
  let remaining = files.reduce((n, f) => n + fs.statSync(f).size, 0);
  for (let i = 0; i < files.length; ++i) {
    const data = fs.readFileSync(files[i]);
    const xfer = await zsession.send_offer({
      name: path.basename(files[i]),
      size: data.length,
      mtime: new Date(),
      files_remaining: files.length - i,
      bytes_remaining: remaining,
    });
    remaining -= data.length;
    if (!xfer) {
      process.stderr.write(`skipped ${files[i]}\n`);
      continue;
    }
    for (let at = 0; at < data.length; at += 4096) {
      const piece = data.subarray(at, Math.min(at + 4096, data.length));
      xfer.send(piece);
      if (faultDue(piece.length)) return doFault();
    }
    await xfer.end();
    process.stderr.write(`sent ${path.basename(files[i])} ${data.length}\n`);
  }
  await zsession.close();
  finish(0);
}

const sentry = new Zmodem.Sentry({
  to_terminal() {},
  sender(octets) {
    if (!ended) process.stdout.write(Buffer.from(octets));
  },
  on_retract() {},
  on_detect(detection) {
    session = detection.confirm();
    if (session.type === "receive" && mode === "receive") {
      receive(session, args[0]);
    } else if (session.type === "send" && mode === "send") {
      send(session, args).catch((e) => finish(1, `send failed: ${e}`));
    } else {
      finish(1, `unexpected ${session.type} session`);
    }
  },
});

process.stdin.on("data", (chunk) => {
  try {
    if (discarding || ended) return;
    sentry.consume(chunk);
  } catch (e) {
    finish(1, `session failed: ${e.message || e}`);
  }
});
process.stdin.on("end", () => finish(1, "line closed"));
