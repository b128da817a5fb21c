"""Independent model of the stored password forms, for the tests.

One request per line of standard input, one answer per line of output (hex fields,
"-" for no bytes):
  open MACKEY CIPHERKEY ENV   -> the plaintext in hex, or why the envelope is refused
  seal MACKEY CIPHERKEY PLAIN -> an envelope with a random IV
  record KEY RECORD PASSWORD  -> "match" when bytes 16-35 of the 36-byte record are
                                 HMAC-SHA1(KEY, HMAC-SHA1(bytes 0-15, PASSWORD)), else "differ"

Envelope: tag = HMAC-SHA1(MAC key, IV || ciphertext) at 0-19, IV at 20-27, then
Blowfish-CBC of the plaintext and P bytes of value P, P = 8 - len % 8.
"""
import hashlib
import hmac
import os
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def blowfish(key, iv):
    return Cipher(algorithms.Blowfish(key), modes.CBC(iv))


def open_envelope(mac_key, cipher_key, env):
    if len(env) < 36 or (len(env) - 28) % 8:
        return "bad length"
    if not hmac.compare_digest(hmac.new(mac_key, env[20:], hashlib.sha1).digest(), env[:20]):
        return "bad tag"
    d = blowfish(cipher_key, env[20:28]).decryptor()
    clear = d.update(env[28:]) + d.finalize()
    p = clear[-1]
    if p < 1 or p > 8 or clear[-p:] != bytes([p]) * p:
        return "bad padding"
    return clear[:-p].hex() or "-"


def seal(mac_key, cipher_key, plain):
    p = 8 - len(plain) % 8
    iv = os.urandom(8)
    e = blowfish(cipher_key, iv).encryptor()
    body = iv + e.update(plain + bytes([p]) * p) + e.finalize()
    return (hmac.new(mac_key, body, hashlib.sha1).digest() + body).hex()


def record(key, rec, password):
    inner = hmac.new(rec[:16], password, hashlib.sha1).digest()
    outer = hmac.new(key, inner, hashlib.sha1).digest()
    return "match" if len(rec) == 36 and hmac.compare_digest(outer, rec[16:]) else "differ"


def field(text):
    return b"" if text == "-" else bytes.fromhex(text)


for line in sys.stdin:
    cmd, *args = line.split()
    a = [field(x) for x in args]
    if cmd == "open":
        print(open_envelope(*a))
    elif cmd == "seal":
        print(seal(*a))
    elif cmd == "record":
        print(record(*a))
    else:
        print("unknown request")
