#!/usr/bin/python3
"""The python3-xmodem package as a peer of dsz's engine, over standard
input and output.

    xmodem_peer.py send xmodem|xmodem1k FILE
    xmodem_peer.py recv xmodem|xmodem1k FILE [crc|checksum]

Exits 0 when the package reports the transfer done, 1 otherwise."""

import os
import select
import sys

import xmodem


def getc(size, timeout=1):
    data = b""
    while len(data) < size:
        ready, _, _ = select.select([0], [], [], timeout)
        if not ready:
            break
        piece = os.read(0, size - len(data))
        if not piece:
            break
        data += piece
    return data or None


def putc(data, timeout=1):
    os.write(1, data)
    return len(data)


def main():
    role, mode, path = sys.argv[1:4]
    modem = xmodem.XMODEM(getc, putc, mode=mode)
    if role == "send":
        with open(path, "rb") as f:
            ok = modem.send(f, retry=10, timeout=10, quiet=True)
    else:
        crc = 0 if len(sys.argv) > 4 and sys.argv[4] == "checksum" else 1
        with open(path, "wb") as f:
            ok = modem.recv(f, crc_mode=crc, retry=10, timeout=10, quiet=True) is not None
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
