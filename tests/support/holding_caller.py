#!/usr/bin/env python3
"""holding_caller.py - a caller that tries to hold the node without moving a
file, for tests/blackbox/vizave_holding.sh.

    holding_caller.py LINE KIND SECONDS

Opens the caller's end of the line and, for SECONDS at most, sends what
KIND names, again and again; it reads (and throws away) what comes back
unless KIND is a deaf one. Frames are built here from the protocols' public
descriptions: hex and binary ZMODEM headers with CRC-16, data subpackets,
YMODEM blocks with CRC-16.
"""
import binascii
import os
import select
import sys
import time

ZDLE = 0x18
ESCAPED = {0x10, 0x11, 0x13, ZDLE, 0x90, 0x91, 0x93}
ZCRCG, ZCRCW = ord("i"), ord("k")


def crc16(data):
    return binascii.crc_hqx(bytes(data), 0)


def escape(data):
    out = bytearray()
    for b in data:
        if b in ESCAPED:
            out += bytes([ZDLE, b ^ 0x40])
        else:
            out.append(b)
    return bytes(out)


def position(at):
    return bytes([at & 0xFF, (at >> 8) & 0xFF, (at >> 16) & 0xFF, (at >> 24) & 0xFF])


def hex_header(kind, p=b"\0\0\0\0"):
    body = bytes([kind]) + p
    crc = crc16(body)
    text = (body + bytes([crc >> 8, crc & 0xFF])).hex().encode()
    return b"**\x18B" + text + b"\r\n\x11"


def bin_header(kind, p=b"\0\0\0\0"):
    body = bytes([kind]) + p
    crc = crc16(body)
    return b"*\x18A" + escape(body + bytes([crc >> 8, crc & 0xFF]))


def subpacket(data, end):
    crc = crc16(bytes(data) + bytes([end]))
    return escape(data) + bytes([ZDLE, end]) + escape(bytes([crc >> 8, crc & 0xFF]))


def ymodem_block(number, data):
    data = data.ljust(128, b"\0")
    crc = crc16(data)
    return bytes([1, number, 255 - number]) + data + bytes([crc >> 8, crc & 0xFF])


def frames(kind):
    """Yields (bytes, pause) forever."""
    n = 0
    if kind == "zsinit":
        while True:
            yield bin_header(2) + subpacket(b"\0", ZCRCW), 0.3
    if kind == "zcommand":
        while True:
            yield bin_header(18, b"\0\0\0\0") + subpacket(b"x" * 1000 + b"\0", ZCRCW), 0.05
    if kind == "zfile":
        while True:
            n += 1
            info = b"f%d\0" % n + b"1000 0 0\0"
            yield bin_header(4, b"\0\0\0\x01") + subpacket(info, ZCRCW), 0.3
    if kind == "trickle":
        yield bin_header(4, b"\0\0\0\x01") + subpacket(b"slow\0" + b"100000 0 0\0", ZCRCW), 0.5
        yield bin_header(10, position(0)), 0.1
        while True:
            yield subpacket(b"x", ZCRCG), 0.5
    if kind == "deaf":
        while True:
            yield hex_header(0) * 64, 0.0
    if kind == "zrpos":
        yield hex_header(1, b"\0\0\0\x23"), 0.3
        yield hex_header(9, position(0)), 0.3
        while True:
            n += 1
            yield hex_header(9, position(0 if n % 2 else 200000)), 0.3
    if kind == "zcrc":
        yield hex_header(1, b"\0\0\0\x23"), 0.3
        while True:
            yield hex_header(13), 0.3
    if kind == "yempty":
        yield ymodem_block(0, b"empty\0" + b"0 0 0\0"), 0.5
        while True:
            n += 1
            yield ymodem_block(n & 0xFF, b"z" * 128), 0.3
    raise SystemExit("unknown kind " + kind)


def main():
    line, kind, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    fd = os.open(line, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    deaf = kind == "deaf"
    until = time.monotonic() + seconds
    for data, pause in frames(kind):
        if time.monotonic() > until:
            break
        sent = 0
        while sent < len(data) and time.monotonic() < until:
            try:
                sent += os.write(fd, data[sent:])
            except BlockingIOError:
                time.sleep(0.01)
            except OSError:
                return  # the engine hung up
        end = time.monotonic() + pause
        while True:
            wait = end - time.monotonic()
            if not deaf:
                ready, _, _ = select.select([fd], [], [], max(wait, 0))
                if ready:
                    try:
                        if not os.read(fd, 65536):
                            return
                    except BlockingIOError:
                        pass
                    except OSError:
                        return
            elif wait > 0:
                time.sleep(wait)
            if time.monotonic() >= end:
                break


main()
