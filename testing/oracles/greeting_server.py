#!/usr/bin/python3
"""A server on 127.0.0.1 that sends every client the line "SSH-2.0-QuarvelGreeter" (CR LF)
and then echoes what it receives. Prints "port N" once it listens; runs until killed."""
import socket
import threading


def serve(conn):
    try:
        conn.sendall(b"SSH-2.0-QuarvelGreeter\r\n")
        while True:
            data = conn.recv(65536)
            if not data:
                break
            conn.sendall(data)
    except OSError:
        pass
    conn.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(1024)  # 600 clients may come at once
print("port %d" % listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
