# Independent checks of the packet stages with python3-cryptography and zlib.
# Every argument after the command is one case of colon-separated hex fields;
# one line out per case.
#   encrypt NAME:KEY:IV:DATA    CBC (or the RC4 stream) over DATA, no padding
#   inflate CHUNK:CHUNK:...     one zlib stream; what each chunk gives, joined by ':'
#   deflate MESSAGE:MESSAGE:... one zlib stream, a sync flush after each message;
#                               the chunks joined by ':'
import sys
import warnings
import zlib

warnings.simplefilter('ignore')
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

ALGORITHMS = {
    'aes128-cbc': algorithms.AES,
    'aes256-cbc': algorithms.AES,
    '3des-cbc': algorithms.TripleDES,
    'blowfish-cbc': algorithms.Blowfish,
    'cast128-cbc': algorithms.CAST5,
    'arcfour': algorithms.ARC4,
}


def encrypt(fields):
    name, key, iv, data = fields[0], *(bytes.fromhex(f) for f in fields[1:])
    mode = None if name == 'arcfour' else modes.CBC(iv)
    encryptor = Cipher(ALGORITHMS[name](key), mode).encryptor()
    return (encryptor.update(data) + encryptor.finalize()).hex()


def inflate(fields):
    d = zlib.decompressobj()
    return ':'.join(d.decompress(bytes.fromhex(chunk)).hex() for chunk in fields)


def deflate(fields):
    c = zlib.compressobj()
    return ':'.join((c.compress(bytes.fromhex(m)) + c.flush(zlib.Z_SYNC_FLUSH)).hex() for m in fields)


command = {'encrypt': encrypt, 'inflate': inflate, 'deflate': deflate}[sys.argv[1]]
for case in sys.argv[2:]:
    print(command(case.split(':')))
