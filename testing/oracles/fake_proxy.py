#!/usr/bin/python3
"""A scripted proxy for one connection, on 127.0.0.1.

Prints "port N" once it listens, "accepted" once a client has connected, then carries
out its steps in order, printing each request it reads as "got HEX":
  recv:N      read exactly N bytes
  recvhttp    read up to and with the first empty line (CR LF CR LF)
  send:HEX    send the bytes
  sendtext:T  send the text T (\\r and \\n stand for CR and LF)
  repeat:K:T  send the text T K times
  close       close the connection now
After the last step it reads what else arrives until the client closes, printing it
as "rest HEX" when there is any, then "closed".
"""
import socket
import sys


def out(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


def read_http(conn):
    data = b""
    while not data.endswith(b"\r\n\r\n"):
        chunk = conn.recv(1)
        if not chunk:
            break
        data += chunk
    return data


def text(t):
    return t.replace("\\r", "\r").replace("\\n", "\n").encode("latin-1")


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(60)
    out("port %d" % listener.getsockname()[1])
    conn, _ = listener.accept()
    conn.settimeout(60)
    out("accepted")
    try:
        for step in sys.argv[1:]:
            verb, _, arg = step.partition(":")
            if verb == "recv":
                out("got " + read_exact(conn, int(arg)).hex())
            elif verb == "recvhttp":
                out("got " + read_http(conn).hex())
            elif verb == "send":
                conn.sendall(bytes.fromhex(arg))
            elif verb == "sendtext":
                conn.sendall(text(arg))
            elif verb == "repeat":
                count, _, t = arg.partition(":")
                conn.sendall(text(t) * int(count))
            elif verb == "close":
                conn.close()
                out("closed")
                return
        rest = b""
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            rest += chunk
        if rest:
            out("rest " + rest.hex())
    except (socket.timeout, ConnectionError):
        pass
    conn.close()
    out("closed")


main()
