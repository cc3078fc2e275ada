#!/usr/bin/env python3
"""A Torven partner in plain Python: sends x, x*x as a dataset, then reads it back.
Usage: partner.py SOCKET   (e.g. $XDG_RUNTIME_DIR/torven-PID.sock)"""
import secrets, socket, struct, sys
from multiprocessing import shared_memory

def command(sock, cid, lparam=0):          # one 8-byte record, then wait for its echo
    sock.sendall(struct.pack("<ii", cid, lparam))
    assert struct.unpack("<i", sock.recv(4, socket.MSG_WAITALL))[0] == cid

key = secrets.randbits(32) | 1                 # the low half must not be 0
block = shared_memory.SharedMemory(f"torven-{key:08x}", create=True, size=65536)
try:
    sock = socket.socket(socket.AF_UNIX); sock.connect(sys.argv[1])
    command(sock, 150, key & 0xFFFF); command(sock, 150, key >> 16)
    assert bytes(block.buf[:13]) == b"TORVEN v1.0W\0", "not attached"
    xs = [i / 10 for i in range(50)]
    values = [v for x in xs for v in (x, x * x)]
    block.buf[:256] = bytes(256)
    block.buf[:16] = b"from python\n".ljust(16, b"\0")
    block.buf[128:144] = struct.pack("<IIII", len(xs), 2, 0, 5)   # rows, k, -, float32
    block.buf[256:256 + 4 * len(values)] = struct.pack(f"<{len(values)}f", *values)
    command(sock, 151); command(sock, 42)                        # plot it, redraw
    command(sock, 152)                                           # the active dataset back
    rows, k = struct.unpack_from("<II", block.buf, 128)
    print(rows, "points;", "last:", struct.unpack_from(f"<{k}f", block.buf, 256 + 4 * k * (rows - 1)))
finally:
    block.close(); block.unlink()
