# Independent checks of the SSH transport with python3-paramiko. Every argument
# after the command is one case of colon-separated hex fields; one line out per case.
#   kexinit PAYLOAD                     the ten lists, the flag and the reserved word
#   hash group|gex|gex-old:V_C:V_S:I_C:I_S:K_S[:MIN]:N[:MAX]:P:G:E:F:K
#                                       H as kex_group1 / kex_gex build it (sizes as
#                                       uint32 hex, the group only for gex)
#   verify K_S:H:SIGNATURE              ok or bad, by DSSKey / RSAKey.verify_ssh_sig
#   derive K:H:SESSION_ID:LETTERS:LENGTH   Transport._compute_key(letter, length) for
#                                       each letter, joined by ':'
import sys
from hashlib import sha1

import paramiko
from paramiko.message import Message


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


def derive(fields):
    t = paramiko.Transport.__new__(paramiko.Transport)
    t.logger = paramiko.util.get_logger('paramiko_tool')
    t.K = mpint(fields[0])
    t.H = unhex(fields[1])
    t.session_id = unhex(fields[2])
    t.kex_engine = Sha1Engine()
    letters, length = fields[3], int(fields[4])
    return ':'.join(t._compute_key(letter, length).hex() for letter in letters)


commands = {'kexinit': kexinit, 'hash': exchange_hash, 'verify': verify, 'derive': derive}
command = commands[sys.argv[1]]
for case in sys.argv[2:]:
    print(command(case.split(':')))
