# A server's bounds per connection judged by python3-paramiko's client: sessions
# opened until one is refused, a close frees a place; with every session place
# taken, FORWARDED "direct-tcpip" channels to TARGET_PORT on 127.0.0.1 all
# open and greet; remote forwards asked until one is refused, a cancel frees
# one; then the connection still serves. One line per step.
#   paramiko_limits.py PORT USER RSA_KEY_PEM TARGET_PORT FORWARDED
import sys
import warnings

warnings.simplefilter('ignore')
import paramiko  # noqa: E402

TOO_MANY = 1000

port, user, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
target, forwarded = int(sys.argv[4]), int(sys.argv[5])
# The server signs and checks "ssh-rsa" alone.
transport = paramiko.Transport(('127.0.0.1', port),
                               disabled_algorithms={'pubkeys': ['rsa-sha2-512', 'rsa-sha2-256']})
transport.connect(username=user, pkey=paramiko.RSAKey.from_private_key_file(key))


def open_session():
    try:
        return transport.open_session(timeout=30)
    except paramiko.ChannelException as e:
        print('refused: %d %s' % (e.code, e.text))
        return None


sessions = []
while len(sessions) < TOO_MANY:
    session = open_session()
    if session is None:
        break
    sessions.append(session)
print('%d sessions open' % len(sessions))
sessions.pop().close()
session = open_session()
if session is not None:
    sessions.append(session)
    print('a close freed a place')
open_session()

channels = []
try:
    for _ in range(forwarded):
        channel = transport.open_channel('direct-tcpip', ('127.0.0.1', target), ('127.0.0.1', 0), timeout=30)
        channels.append(channel)
        if channel.makefile().readline() != 'SSH-2.0-QuarvelGreeter\r\n':
            break
except paramiko.ChannelException as e:
    print('forwarded refused: %d %s' % (e.code, e.text))
print('%d forwarded channels open' % len(channels))
open_session()
for channel in channels:
    channel.close()

forwards = []
while len(forwards) < TOO_MANY:
    try:
        forwards.append(transport.request_port_forward('127.0.0.1', 0))
    except paramiko.SSHException as e:
        print('forward refused: %s' % e)
        break
print('%d forwards granted' % len(forwards))
transport.cancel_port_forward('127.0.0.1', forwards.pop())
try:
    forwards.append(transport.request_port_forward('127.0.0.1', 0))
    print('a cancel freed one')
    transport.request_port_forward('127.0.0.1', 0)
    print('one more granted')
except paramiko.SSHException as e:
    print('forward refused: %s' % e)

sessions[0].exec_command('echo still serving')
print(sessions[0].makefile().read().decode().strip())
transport.close()
