#!/usr/bin/python3
"""Many connections at once to an echo server, each pushing data and checking that all
of it comes back.

    echo_load.py socks5 PROXY_PORT TARGET_PORT COUNT SIZE
    echo_load.py direct PORT COUNT SIZE

Each of COUNT connections reaches greeting_server.py on 127.0.0.1 (a version line, then
an echo), through a SOCKS5 proxy on 127.0.0.1:PROXY_PORT without authentication or
directly; it sends SIZE bytes of its own while it reads, ends its sending and expects
the greeting, the same SIZE bytes and then the close. Prints "echoed K of COUNT" and a
line "connection I: WHAT" for each connection that failed; exits 0 when all came back."""
import os
import socket
import struct
import sys
import threading

GREETING = b"SSH-2.0-QuarvelGreeter\r\n"
TIMEOUT = 240


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise OSError("closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def socks5(conn, port):
    conn.sendall(b"\x05\x01\x00")
    if read_exact(conn, 2) != b"\x05\x00":
        raise OSError("the proxy refused the method")
    conn.sendall(b"\x05\x01\x00\x01" + socket.inet_aton("127.0.0.1") + struct.pack(">H", port))
    reply = read_exact(conn, 10)
    if reply[1] != 0:
        raise OSError("the proxy answered %d" % reply[1])


def send_all(conn, block, shift):
    try:
        conn.sendall(block[shift:])
        conn.sendall(block[:shift])
        conn.shutdown(socket.SHUT_WR)
    except OSError:
        pass


# What comes back is the greeting, then the block from `shift` round to its start.
def expected(block, shift, at, n):
    size = len(block)
    start = (shift + at) % size
    if start + n <= size:
        return block[start:start + n]
    return bytes(block[start:]) + bytes(block[:start + n - size])


def one(index, mode, ports, block, failures):
    try:
        conn = socket.create_connection(("127.0.0.1", ports[0]), timeout=TIMEOUT)
        with conn:
            if mode == "socks5":
                socks5(conn, ports[1])
            if read_exact(conn, len(GREETING)) != GREETING:
                raise OSError("no greeting")
            shift = (index * 7919) % len(block)
            sender = threading.Thread(target=send_all, args=(conn, block, shift))
            sender.start()
            received = 0
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                if received + len(chunk) > len(block):
                    raise OSError("more than was sent")
                if chunk != expected(block, shift, received, len(chunk)):
                    raise OSError("different bytes at %d" % received)
                received += len(chunk)
            sender.join()
            if received != len(block):
                raise OSError("closed after %d of %d bytes" % (received, len(block)))
    except OSError as e:
        failures[index] = str(e) or type(e).__name__


def main():
    mode = sys.argv[1]
    if mode == "socks5":
        ports = (int(sys.argv[2]), int(sys.argv[3]))
        count, size = int(sys.argv[4]), int(sys.argv[5])
    else:
        ports = (int(sys.argv[2]),)
        count, size = int(sys.argv[3]), int(sys.argv[4])
    block = memoryview(os.urandom(size))
    failures = {}
    threads = [threading.Thread(target=one, args=(i, mode, ports, block, failures)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("echoed %d of %d" % (count - len(failures), count))
    for index in sorted(failures):
        print("connection %d: %s" % (index, failures[index]))
    sys.exit(0 if not failures else 1)


main()
