"""Independent model of the key-blob seal, for the tests.

One request per line of standard input, one answer per line of output:
  seal KEYHEX PLAINHEX    -> sealed bytes as hex
  open KEYHEX SEALEDHEX   -> "<padding length> <plain hex>" or "invalid"
(an empty hex field is written as "-").

K = SHA-256(key text) is the AES-256 key and the HMAC-SHA1 key; the IV is
S[0:16] XOR S[16:32] with S = SHA-256(salt); AES-256 in CFB mode with 128-bit
feedback enciphers padding and data as one stream.
"""
import hashlib
import hmac
import os
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def iv_of(salt):
    s = hashlib.sha256(salt).digest()
    return bytes(a ^ b for a, b in zip(s[:16], s[16:]))


def cfb(key, iv, encrypt):
    c = Cipher(algorithms.AES(key), modes.CFB(iv))
    return c.encryptor() if encrypt else c.decryptor()


def seal(key_text, plain):
    k = hashlib.sha256(key_text).digest()
    p = 18 - len(plain) % 15
    pad = bytearray(os.urandom(p))
    pad[0] = (pad[0] & 0xF0) | (p - 3)
    salt = os.urandom(8)
    enc = cfb(k, iv_of(salt), True)
    body = enc.update(bytes(pad) + plain) + enc.finalize() + salt
    return body + hmac.new(k, body, hashlib.sha1).digest()


def open_blob(key_text, sealed):
    if len(sealed) < 46:
        return None
    k = hashlib.sha256(key_text).digest()
    body, tag = sealed[:-20], sealed[-20:]
    if not hmac.compare_digest(hmac.new(k, body, hashlib.sha1).digest(), tag):
        return None
    dec = cfb(k, iv_of(body[-8:]), False)
    clear = dec.update(body[:-8]) + dec.finalize()
    p = (clear[0] & 0x0F) + 3
    if p > len(clear):
        return None
    return p, clear[p:]


def field(text):
    return b"" if text == "-" else bytes.fromhex(text)


def main():
    for line in sys.stdin:
        cmd, key, data = line.split()
        key, data = field(key), field(data)
        if cmd == "seal":
            print(seal(key, data).hex())
        else:
            result = open_blob(key, data)
            print("invalid" if result is None else "%d %s" % (result[0], result[1].hex()))


main()
