# Independent checks of the SSH transport with python3-paramiko. Every argument
# after the command is one case of colon-separated hex fields; one line out per case.
#   kexinit PAYLOAD                     the ten lists, the flag and the reserved word
#   hash group|gex|gex-old:V_C:V_S:I_C:I_S:K_S[:MIN]:N[:MAX]:P:G:E:F:K
#                                       H as kex_group1 / kex_gex build it (sizes as
#                                       uint32 hex, the group only for gex)
#   verify K_S:H:SIGNATURE              ok or bad, by DSSKey / RSAKey.verify_ssh_sig
#   derive K:H:SESSION_ID:LETTERS:LENGTH   Transport._compute_key(letter, length) for
#                                       each letter, joined by ':'
#   packets-read CIPHER:MAC:COMPRESSION:K:H:SESSION_ID:WIRE
#                                       Packetizer.read_message over a socketpair
#                                       carrying WIRE, keyed client to server; the
#                                       payloads joined by ':'
#   packets-write CIPHER:MAC:COMPRESSION:K:H:SESSION_ID:PAYLOAD[:PAYLOAD...]
#                                       Packetizer.send_message of each payload, keyed
#                                       client to server; the bytes it wrote
#   session-blob KEY_PEM:SESSION_ID:USER:ALGORITHM
#                                       AuthHandler._get_session_blob of a bare handler
#                                       whose transport holds the session id, for the
#                                       key of the PEM file (path as hex)
#   mic SESSION_ID:USER:SERVICE:METHOD  _SSH_GSSAuth._ssh_build_mic (texts as UTF-8 hex)
#   sign KEY_PEM:ALGORITHM:DATA         DSSKey / RSAKey.sign_ssh_data, the signature blob
import socket
import sys
import threading
import types
import warnings
from hashlib import md5, sha1

warnings.simplefilter('ignore')
import paramiko
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from paramiko.compress import ZlibCompressor, ZlibDecompressor
from paramiko.auth_handler import AuthHandler
from paramiko.message import Message
from paramiko.ssh_gss import _SSH_GSSAuth


def unhex(text):
    return bytes.fromhex(text)


def mpint(text):
    return int.from_bytes(unhex(text), 'big') if text else 0


def kexinit(fields):
    m = Message(unhex(fields[0]))
    m.get_byte()
    m.get_bytes(16)
    lists = [','.join(m.get_list()) for _ in range(10)]
    return '|'.join(lists + [str(m.get_boolean()), str(m.get_int())])


def exchange_hash(fields):
    kind, fields = fields[0], [unhex(f) if i < 5 else f for i, f in enumerate(fields[1:])]
    hm = Message()
    hm.add(*fields[:4])   # strings V_C, V_S, I_C, I_S as kex_group1 adds them
    hm.add_string(fields[4])
    rest = fields[5:]
    if kind == 'gex':
        for size in rest[:3]:
            hm.add_int(int(size, 16))
        rest = rest[3:]
    elif kind == 'gex-old':
        hm.add_int(int(rest[0], 16))
        rest = rest[1:]
    for value in rest:
        hm.add_mpint(mpint(value))
    return sha1(hm.asbytes()).hexdigest()


def verify(fields):
    blob, h, signature = (unhex(f) for f in fields)
    name = Message(blob).get_text()
    key = paramiko.DSSKey(data=blob) if name == 'ssh-dss' else paramiko.RSAKey(data=blob)
    return 'ok' if key.verify_ssh_sig(h, Message(signature)) else 'bad'


class Sha1Engine:
    hash_algo = sha1


def keyed_transport(k, h, session_id):
    t = paramiko.Transport.__new__(paramiko.Transport)
    t.logger = paramiko.util.get_logger('paramiko_tool')
    t.K = mpint(k)
    t.H = unhex(h)
    t.session_id = unhex(session_id)
    t.kex_engine = Sha1Engine()
    return t


def derive(fields):
    t = keyed_transport(*fields[:3])
    letters, length = fields[3], int(fields[4])
    return ':'.join(t._compute_key(letter, length).hex() for letter in letters)


# name: algorithm, key bytes, block size (8 for the stream cipher)
CIPHERS = {
    'aes128-cbc': (algorithms.AES, 16, 16),
    'aes256-cbc': (algorithms.AES, 32, 16),
    '3des-cbc': (algorithms.TripleDES, 24, 8),
    'blowfish-cbc': (algorithms.Blowfish, 16, 8),
    'cast128-cbc': (algorithms.CAST5, 16, 8),
    'arcfour': (algorithms.ARC4, 16, 8),
}
# name: digest, key bytes, MAC bytes
MACS = {
    'hmac-sha1': (sha1, 20, 20),
    'hmac-sha1-96': (sha1, 20, 12),
    'hmac-md5': (md5, 16, 16),
    'hmac-md5-96': (md5, 16, 12),
}


def keyed_packetizer(fields, outbound):
    """A Packetizer over one end of a socketpair, keyed client to server
    ('A' IV, 'C' key, 'E' MAC key) as Transport._activate_* would; the other end."""
    cipher_name, mac_name, compression = fields[:3]
    t = keyed_transport(*fields[3:6])
    algorithm, key_bytes, block_size = CIPHERS[cipher_name]
    key = t._compute_key('C', key_bytes)
    mode = None if cipher_name == 'arcfour' else modes.CBC(t._compute_key('A', block_size))
    cipher = Cipher(algorithm(key), mode)
    digest, mac_key_bytes, mac_bytes = MACS[mac_name]
    mac_key = t._compute_key('E', mac_key_bytes)
    ours, theirs = socket.socketpair()
    p = paramiko.Packetizer(ours)
    if outbound:
        p.set_outbound_cipher(cipher.encryptor(), block_size, digest, mac_bytes, mac_key)
        if compression == 'zlib':
            p.set_outbound_compressor(ZlibCompressor())
    else:
        p.set_inbound_cipher(cipher.decryptor(), block_size, digest, mac_bytes, mac_key)
        if compression == 'zlib':
            p.set_inbound_compressor(ZlibDecompressor())
    return p, theirs


def packets_read(fields):
    p, theirs = keyed_packetizer(fields, False)

    def feed():
        theirs.sendall(unhex(fields[6]))
        theirs.close()

    writer = threading.Thread(target=feed)
    writer.start()
    payloads = []
    while True:
        try:
            number, message = p.read_message()
        except EOFError:
            break
        payloads.append(bytes([number]) + message.asbytes())
    writer.join()
    p.close()
    return ':'.join(payload.hex() for payload in payloads)


def packets_write(fields):
    p, theirs = keyed_packetizer(fields, True)
    received = []

    def drain():
        while True:
            chunk = theirs.recv(65536)
            if not chunk:
                break
            received.append(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    for payload in fields[6:]:
        p.send_message(unhex(payload))
    p.close()
    reader.join()
    return b''.join(received).hex()


def pem_key(path_hex):
    path = unhex(path_hex).decode()
    with open(path) as f:
        is_dsa = 'DSA' in f.readline()
    return (paramiko.DSSKey if is_dsa else paramiko.RSAKey).from_private_key_file(path)


def session_blob(fields):
    handler = AuthHandler.__new__(AuthHandler)
    handler.transport = types.SimpleNamespace(session_id=unhex(fields[1]))
    key = pem_key(fields[0])
    return handler._get_session_blob(key, 'ssh-connection', unhex(fields[2]),
                                     unhex(fields[3]).decode()).hex()


def mic(fields):
    gss = _SSH_GSSAuth.__new__(_SSH_GSSAuth)
    session_id, username, service, method = (unhex(f) for f in fields)
    return gss._ssh_build_mic(session_id, username.decode(), service.decode(), method.decode()).hex()


def sign(fields):
    key = pem_key(fields[0])
    return key.sign_ssh_data(unhex(fields[2]), unhex(fields[1]).decode()).asbytes().hex()


commands = {'kexinit': kexinit, 'hash': exchange_hash, 'verify': verify, 'derive': derive,
            'packets-read': packets_read, 'packets-write': packets_write, 'session-blob': session_blob,
            'mic': mic, 'sign': sign}
command = commands[sys.argv[1]]
for case in sys.argv[2:]:
    print(command(case.split(':')))
