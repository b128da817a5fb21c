"""paramiko as the peer of the engine's demo programs.

  client HOST PORT USER KEY|- PASSWORD_FILE|- HOST_PUB DATA KEX HOSTKEY CIPHER MAC [old-style]
      One connection pinned to those algorithms (get_security_options), "cat"
      fed with DATA. Prints "ok" or "different" with the exit status, then
      paramiko's debug lines about the exchange (agreed names, group size).
  serve PORT_FILE HOST_KEY AUTHORIZED_PUB
      Serves "cat" with zlib offered first on a free port (written to
      PORT_FILE) until killed; one line per connection with the names agreed.
"""
import base64
import logging
import os
import socket
import sys
import threading

import paramiko
import paramiko.kex_gex

DEBUG_WORDS = ("agreed", "Got server p", "GEX", "old-style", "Compression", "Kex", "HostKey", "Cipher", "MAC")


class Lines(logging.Handler):
    def __init__(self):
        super().__init__(logging.DEBUG)
        self.lines = []

    def emit(self, record):
        self.lines.append(record.getMessage())


def load_key(path):
    for kind in (paramiko.RSAKey, paramiko.DSSKey):
        try:
            return kind.from_private_key_file(path)
        except paramiko.SSHException:
            pass
    raise SystemExit("no key in " + path)


def client(host, port, user, key, password_file, host_pub, data_path, kex, hostkey, cipher, mac, old_style=""):
    handler = Lines()
    logging.getLogger("paramiko").addHandler(handler)
    logging.getLogger("paramiko").setLevel(logging.DEBUG)
    blob = base64.b64decode(open(host_pub).read().split()[1])
    transport = paramiko.Transport((host, int(port)))
    options = transport.get_security_options()
    options.kex = [kex]
    options.key_types = [hostkey]
    options.ciphers = [cipher]
    options.digests = [mac]
    if old_style:
        # The group-exchange request of message 30, which carries only n.
        start = paramiko.kex_gex.KexGex.start_kex
        paramiko.kex_gex.KexGex.start_kex = lambda self: start(self, _test_old_style=True)
    transport.start_client(timeout=30)
    server_key = transport.get_remote_server_key()
    if server_key.asbytes() != blob:
        raise SystemExit("host key differs")
    if key != "-":
        transport.auth_publickey(user, load_key(key))
    else:
        transport.auth_password(user, open(password_file).read().splitlines()[0])
    channel = transport.open_session()
    channel.exec_command("cat")
    data = open(data_path, "rb").read()
    received = bytearray()

    def feed():
        channel.sendall(data)
        channel.shutdown_write()

    writer = threading.Thread(target=feed)
    writer.start()
    while True:
        chunk = channel.recv(65536)
        if not chunk:
            break
        received += chunk
    writer.join()
    status = channel.recv_exit_status()
    transport.close()
    print("ok" if bytes(received) == data else "different", status, flush=True)
    for line in handler.lines:
        if any(word in line for word in DEBUG_WORDS):
            print(line.replace("\n", " "), flush=True)


class CatServer(paramiko.ServerInterface):
    def __init__(self, authorized):
        self.authorized = authorized

    def check_auth_publickey(self, username, key):
        return paramiko.AUTH_SUCCESSFUL if key.asbytes() in self.authorized else paramiko.AUTH_FAILED

    def get_allowed_auths(self, username):
        return "publickey"

    def check_channel_request(self, kind, chanid):
        return paramiko.OPEN_SUCCEEDED if kind == "session" else paramiko.OPEN_FAILED_UNKNOWN_CHANNEL_TYPE

    def check_channel_exec_request(self, channel, command):
        threading.Thread(target=cat, args=(channel,), daemon=True).start()
        return True


def cat(channel):
    while True:
        chunk = channel.recv(65536)
        if not chunk:
            break
        channel.sendall(chunk)
    channel.send_exit_status(0)
    channel.shutdown_write()
    channel.close()


def serve(port_file, host_key, authorized_pub):
    key = load_key(host_key)
    authorized = [base64.b64decode(line.split()[1]) for line in open(authorized_pub) if line.strip()]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    while True:
        sock, _ = listener.accept()
        transport = paramiko.Transport(sock)
        transport.use_compression(True)
        transport.add_server_key(key)
        transport.start_server(server=CatServer(authorized))
        channel = transport.accept(30)
        if channel is None:
            continue
        while transport.is_active():
            transport.join(0.1)
            if not transport.is_active():
                break
            if channel.closed:
                break
        print("connection", transport.remote_cipher, transport.remote_mac, transport.remote_compression,
              transport.local_cipher, transport.local_mac, transport.local_compression, flush=True)


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "client":
        client(*args)
    elif mode == "serve":
        serve(*args)
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
