#!/usr/bin/env python3
"""ymodem_peer.py - a caller's YMODEM batch built on the xmodem library
(Debian's python3-xmodem), for the engine's end-to-end tests.

  ymodem_peer.py send [--128] FILE...
  ymodem_peer.py receive [--checksum] DIR

The line is stdin (read) and stdout (write). The library speaks XMODEM
only; the batch around it is done here as a terminal program on top of
it would: block 0 (name NUL size) by hand, the file's data with the
library, and the empty block 0 to end the batch.

`send` offers the files in order, in 1 KiB blocks (`--128`: 128-byte
blocks). `receive` takes every file offered into DIR, cut to the size
block 0 gave, asking for CRC-16 ("C"; `--checksum`: NAK, the arithmetic
checksum). Prints one line per finished file on stderr ("sent NAME
SIZE", "got NAME SIZE"); exits 0 when the batch ended well, 1 when not.

The library cannot carry a 0-byte file: its receiver gives up when EOT
follows its first "C", so neither way is a 0-byte file offered here.
"""
import logging
import os
import select
import sys

from xmodem import XMODEM

SOH, STX, EOT, ACK, NAK, CAN, CRC = 0x01, 0x02, 0x04, 0x06, 0x15, 0x18, 0x43
LINE_IN, LINE_OUT = 0, 1
pending = bytearray()


def getc(size, timeout=1):
    """Exactly SIZE bytes from the line, or None after TIMEOUT seconds."""
    while len(pending) < size:
        ready, _, _ = select.select([LINE_IN], [], [], timeout)
        if not ready:
            return None
        chunk = os.read(LINE_IN, 65536)
        if not chunk:
            return None
        pending.extend(chunk)
    data = bytes(pending[:size])
    del pending[:size]
    return data


def putc(data, timeout=1):
    view = memoryview(data)
    while view:
        written = os.write(LINE_OUT, view)
        view = view[written:]
    return len(data)


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def wait_for(wanted, seconds):
    """Reads until one of WANTED arrives; the byte, or None."""
    for _ in range(seconds):
        while True:
            byte = getc(1, 1)
            if byte is None:
                break
            if byte[0] in wanted:
                return byte[0]
    return None


def block0(payload):
    data = payload.ljust(128, b"\0") if len(payload) <= 128 else payload.ljust(1024, b"\0")
    lead = SOH if len(data) == 128 else STX
    crc = crc16(data)
    return bytes([lead, 0, 0xFF]) + data + bytes([crc >> 8, crc & 0xFF])


def send_block0(payload):
    """Sends block 0 once the receiver asks with C; True once it is ACKed."""
    if wait_for({CRC}, 60) is None:
        return False
    block = block0(payload)
    for _ in range(10):
        putc(block)
        answer = wait_for({ACK, NAK, CAN}, 10)
        if answer == ACK:
            return True
        if answer == CAN or answer is None:
            return False
    return False


def send(files, mode):
    modem = XMODEM(getc, putc, mode=mode)
    for name in files:
        size = os.path.getsize(name)
        header = os.path.basename(name).encode() + b"\0" + str(size).encode()
        if not send_block0(header):
            print(f"peer: block 0 of {name} not taken", file=sys.stderr)
            return 1
        with open(name, "rb") as stream:
            if not modem.send(stream, retry=10, timeout=20, quiet=True):
                print(f"peer: {name} failed", file=sys.stderr)
                return 1
        print(f"sent {os.path.basename(name)} {size}", file=sys.stderr)
    if not send_block0(b""):
        print("peer: the closing block 0 not taken", file=sys.stderr)
        return 1
    return 0


def read_block0(crc):
    """Asks with C (CRC) or NAK and reads block 0; its data, or None."""
    for _ in range(10):
        putc(bytes([CRC if crc else NAK]))
        lead = wait_for({SOH, STX, CAN}, 10)
        if lead is None:
            continue
        if lead == CAN:
            return None
        length = 128 if lead == SOH else 1024
        rest = getc(2 + length + (2 if crc else 1), 10)
        if rest is None:
            continue
        seq, inverse, data = rest[0], rest[1], rest[2:2 + length]
        if crc:
            good = crc16(data) == (rest[-2] << 8 | rest[-1])
        else:
            good = sum(data) & 0xFF == rest[-1]
        if seq != 0 or inverse != 0xFF or not good:
            putc(bytes([NAK]))
            continue
        putc(bytes([ACK]))
        return data
    return None


def receive(directory, crc):
    modem = XMODEM(getc, putc, mode="xmodem1k")
    while True:
        data = read_block0(crc)
        if data is None:
            print("peer: no block 0", file=sys.stderr)
            return 1
        if data[0] == 0:
            return 0
        name, _, rest = data.partition(b"\0")
        size = int(rest.split(b"\0")[0].split(b" ")[0] or b"0")
        target = os.path.join(directory, os.path.basename(name.decode("latin-1")))
        with open(target, "wb") as stream:
            if modem.recv(stream, crc_mode=1 if crc else 0, retry=10, timeout=20, quiet=True) is None:
                print(f"peer: {target} failed", file=sys.stderr)
                return 1
            stream.truncate(size)
        print(f"got {os.path.basename(target)} {os.path.getsize(target)}", file=sys.stderr)


def main(argv):
    logging.basicConfig(level=logging.CRITICAL)
    if len(argv) == 2 and argv[0] == "receive":
        return receive(argv[1], True)
    if len(argv) == 3 and argv[0] == "receive" and argv[1] == "--checksum":
        return receive(argv[2], False)
    if len(argv) >= 2 and argv[0] == "send":
        files = argv[1:]
        mode = "xmodem1k"
        if files[0] == "--128":
            mode = "xmodem"
            files = files[1:]
        return send(files, mode)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
