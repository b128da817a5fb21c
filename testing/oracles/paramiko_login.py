# python3-paramiko's client logs in and runs "echo hello", trying again while
# the server turns it away, at most TRIES times. Prints what the command said,
# then how each refusal looked: "closed" (an orderly end of the connection) or
# "reset", one line per kind seen.
#   paramiko_login.py PORT USER RSA_KEY_PEM TRIES
import sys
import warnings

warnings.simplefilter('ignore')
import paramiko  # noqa: E402

port, user, key, tries = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
pkey = paramiko.RSAKey.from_private_key_file(key)
seen = set()
for _ in range(tries):
    # The server signs and checks "ssh-rsa" alone.
    transport = paramiko.Transport(('127.0.0.1', port),
                                   disabled_algorithms={'pubkeys': ['rsa-sha2-512', 'rsa-sha2-256']})
    try:
        transport.connect(username=user, pkey=pkey)
    except (paramiko.SSHException, EOFError, OSError) as e:
        seen.add('reset' if 'reset' in repr(e).lower() or isinstance(e, ConnectionResetError) else 'closed')
        transport.close()
        continue
    session = transport.open_session(timeout=30)
    session.exec_command('echo hello')
    print(session.makefile().read().decode().strip())
    transport.close()
    break
for kind in sorted(seen):
    print(kind)
