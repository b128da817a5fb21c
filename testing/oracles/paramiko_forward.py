# Remote forwarding judged by python3-paramiko's client: asks a server for forwards
# ("tcpip-forward"), uses one, cancels it ("cancel-tcpip-forward"). One line per step.
#   paramiko_forward.py PORT USER RSA_KEY_PEM
import socket
import sys
import threading
import warnings

warnings.simplefilter('ignore')
import paramiko  # noqa: E402

port, user, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
# The server signs and checks "ssh-rsa" alone.
transport = paramiko.Transport(('127.0.0.1', port),
                               disabled_algorithms={'pubkeys': ['rsa-sha2-512', 'rsa-sha2-256']})
transport.connect(username=user, pkey=paramiko.RSAKey.from_private_key_file(key))

opened = []
arrived = threading.Event()


def handler(channel, origin, server):
    opened.append((channel, origin, server))
    arrived.set()


for address in ('0.0.0.0', '10.1.2.3'):
    try:
        transport.request_port_forward(address, 0, handler)
        print('%s granted' % address)
    except paramiko.SSHException:
        print('%s refused' % address)

forwarded = transport.request_port_forward('127.0.0.1', 0, handler)
print('127.0.0.1 granted')
client = socket.create_connection(('127.0.0.1', forwarded), timeout=10)
client.sendall(b'ping')
arrived.wait(10)
channel, origin, server = opened[0]
print('opened for %s:%s from %s' % (server[0], 'the port' if server[1] == forwarded else server[1], origin[0]))
print('channel got %s' % channel.recv(4).decode())
channel.sendall(b'pong')
print('client got %s' % client.recv(4).decode())
channel.close()
client.close()

transport.cancel_port_forward('127.0.0.1', forwarded)
try:
    socket.create_connection(('127.0.0.1', forwarded), timeout=5).close()
    print('still listening after the cancel')
except OSError:
    print('refused after the cancel')
transport.close()
