"""asyncssh as the peer of the engine's demo programs.

  client HOST PORT USER KEY HOST_PUB DATA KEX HOSTKEY COMPRESSION CIPHER:MAC...
      For each cell a connection with that cipher and MAC both ways, "cat" fed
      with DATA; one line per cell: "CIPHER:MAC ok|different|error TEXT" and the
      names asyncssh negotiated (send and receive cipher, MAC, compression).
  close HOST PORT USER KEY HOST_PUB
      Logs in, then closes the connection at once; prints "closed".
  serve PORT_FILE HOST_KEY AUTHORIZED_PUB KEX COMPRESSION CIPHERS MACS
      Serves "cat" on a free port (written to PORT_FILE) until killed; one line
      per connection with the names negotiated.
"""
import asyncio
import os
import sys

import asyncssh


def names(conn):
    info = conn.get_extra_info
    return " ".join(str(info(k)) for k in ("send_cipher", "send_mac", "send_compression", "recv_cipher",
                                            "recv_mac", "recv_compression"))


async def client(host, port, user, key, host_pub, data_path, kex, hostkey, compression, cells):
    data = open(data_path, "rb").read()
    for cell in cells:
        cipher, mac = cell.split(":")
        try:
            async with asyncssh.connect(host, int(port), username=user, client_keys=[key],
                                        known_hosts=([asyncssh.read_public_key(host_pub)], [], []),
                                        kex_algs=[kex], server_host_key_algs=[hostkey], encryption_algs=[cipher],
                                        mac_algs=[mac], compression_algs=[compression]) as conn:
                result = await conn.run("cat", input=data, encoding=None)
                same = "ok" if result.stdout == data and result.exit_status == 0 else "different"
                print(cell, same, names(conn), flush=True)
        except Exception as e:  # reported, the next cell goes on
            print(cell, "error", type(e).__name__, str(e).replace("\n", " "), flush=True)


async def close(host, port, user, key, host_pub):
    conn = await asyncssh.connect(host, int(port), username=user, client_keys=[key],
                                  known_hosts=([asyncssh.read_public_key(host_pub)], [], []),
                                  kex_algs=["diffie-hellman-group14-sha1"],
                                  server_host_key_algs=["ssh-rsa", "ssh-dss"],
                                  encryption_algs=["aes128-cbc"], mac_algs=["hmac-sha1"])
    conn.close()
    await conn.wait_closed()
    print("closed", flush=True)


class CatServer(asyncssh.SSHServer):
    def connection_made(self, conn):
        self.conn = conn

    def auth_completed(self):
        print("connection", names(self.conn), flush=True)


async def cat(process):
    while True:
        chunk = await process.stdin.read(65536)
        if not chunk:
            break
        process.stdout.write(chunk)
        await process.stdout.drain()
    process.exit(0)


async def serve(port_file, host_key, authorized, kex, compression, ciphers, macs):
    server = await asyncssh.create_server(CatServer, "127.0.0.1", 0, server_host_keys=[host_key],
                                          authorized_client_keys=authorized, kex_algs=[kex],
                                          encryption_algs=ciphers.split(","),
                                          mac_algs=macs.split(","), compression_algs=[compression],
                                          process_factory=cat, encoding=None)
    port = server.sockets[0].getsockname()[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    await asyncio.Event().wait()


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "client":
        asyncio.run(client(*args[:9], args[9:]))
    elif mode == "close":
        asyncio.run(close(*args))
    elif mode == "serve":
        asyncio.run(serve(*args))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
