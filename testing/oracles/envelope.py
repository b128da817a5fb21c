"""Independent model of the password envelope and its primitives, for the tests.

One request per line of standard input, one answer per line of output (hex fields,
"-" for no bytes):
  bfcbc KEY IV DATA            -> Blowfish-CBC encipherment of DATA (no padding)
  open MACKEY CIPHERKEY ENV    -> the plaintext, or the reason the envelope is refused
  seal MACKEY CIPHERKEY PLAIN  -> an envelope with a random IV
  hash HOLDERKEY SALT PASSWORD -> HMAC-SHA1(holder key, HMAC-SHA1(salt, password))
  record KEY RECORD PASSWORD   -> "match" when bytes 16-35 of the 36-byte record are
                                  HMAC-SHA1(KEY, HMAC-SHA1(bytes 0-15, PASSWORD)), else "differ"

Envelope: tag = HMAC-SHA1(MAC key, IV || ciphertext), 20 bytes; IV, 8 bytes; then
Blowfish-CBC of the plaintext followed by P bytes of value P, P = 8 - len % 8.
"""
import hashlib
import hmac
import os
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def bf(key, iv, encrypt):
    c = Cipher(algorithms.Blowfish(key), modes.CBC(iv))
    return c.encryptor() if encrypt else c.decryptor()


def bfcbc(key, iv, data):
    e = bf(key, iv, True)
    return e.update(data) + e.finalize()


def open_env(mac_key, cipher_key, env):
    if len(env) < 36:
        return "too short"
    if (len(env) - 28) % 8:
        return "not a multiple of block size"
    if not hmac.compare_digest(hmac.new(mac_key, env[20:], hashlib.sha1).digest(), env[:20]):
        return "integrity"
    d = bf(cipher_key, env[20:28], False)
    clear = d.update(env[28:]) + d.finalize()
    p = clear[-1]
    if p < 1 or p > 8 or clear[-p:] != bytes([p]) * p:
        return "padding"
    return clear[:-p].hex()


def seal(mac_key, cipher_key, plain):
    p = 8 - len(plain) % 8
    iv = os.urandom(8)
    body = iv + bfcbc(cipher_key, iv, plain + bytes([p]) * p)
    return (hmac.new(mac_key, body, hashlib.sha1).digest() + body).hex()


def hash_password(holder_key, salt, password):
    inner = hmac.new(salt, password, hashlib.sha1).digest()
    return hmac.new(holder_key, inner, hashlib.sha1).digest()


def record(key, rec, password):
    matches = len(rec) == 36 and hmac.compare_digest(hash_password(key, rec[:16], password), rec[16:])
    return "match" if matches else "differ"


def field(text):
    return b"" if text == "-" else bytes.fromhex(text)


def main():
    for line in sys.stdin:
        cmd, *args = line.split()
        a = [field(x) for x in args]
        if cmd == "bfcbc":
            print(bfcbc(*a).hex())
        elif cmd == "open":
            print(open_env(*a))
        elif cmd == "seal":
            print(seal(*a))
        elif cmd == "hash":
            print(hash_password(*a).hex())
        elif cmd == "record":
            print(record(*a))
        else:
            print("unknown request")


main()
