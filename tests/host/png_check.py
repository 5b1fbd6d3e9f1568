#!/usr/bin/env python3
"""Reads a PNG file the way a strict reader does and describes it.

Usage: png_check.py FILE RAW_OUT
Checks the signature and every chunk's CRC-32, inflates the IDAT stream with zlib (which checks
the Adler-32) and writes the inflated image data to RAW_OUT. Prints one line per fact:
  ihdr W H DEPTH COLOUR COMPRESSION FILTER INTERLACE
  chunk TYPE LENGTH crc-ok|crc-bad
  zhead B0 B1
  block BFINAL LEN NLEN-ok|NLEN-bad
  inflated N
Exit status 1 on any structural error.
"""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        print("bad signature")
        return 1
    pos = 8
    idat = b""
    while pos < len(data):
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        ok = zlib.crc32(ctype + body) & 0xFFFFFFFF == crc
        print("chunk %s %d %s" % (ctype.decode(), length, "crc-ok" if ok else "crc-bad"))
        if ctype == b"IHDR":
            print("ihdr %d %d %d %d %d %d %d" % struct.unpack(">IIBBBBB", body))
        if ctype == b"IDAT":
            idat += body
        pos += 12 + length
    print("zhead %d %d" % (idat[0], idat[1]))
    p = 2
    while True:
        bfinal = idat[p] & 1
        btype = (idat[p] >> 1) & 3
        if btype != 0:
            print("block not stored")
            return 1
        ln, nln = struct.unpack("<HH", idat[p + 1:p + 5])
        print("block %d %d %s" % (bfinal, ln, "NLEN-ok" if ln ^ nln == 0xFFFF else "NLEN-bad"))
        p += 5 + ln
        if bfinal:
            break
    raw = zlib.decompress(idat)
    print("inflated %d" % len(raw))
    open(sys.argv[2], "wb").write(raw)
    return 0


if __name__ == "__main__":
    sys.exit(main())
