"""Checks a private-key encoding against an SSH public-key blob with
python3-cryptography. One request per line of standard input:
  DERHEX BLOBHEX
One answer per line: "dsa <p bits> <q bits>" or "rsa <n bits> <e>" when the DER
loads as a DSA or RSA private key whose public numbers are those of the blob
and whose numbers are consistent; else a short reason.
"""
import struct
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import dsa, rsa


def ssh_fields(blob):
    fields = []
    while blob:
        (n,) = struct.unpack(">I", blob[:4])
        fields.append(blob[4:4 + n])
        blob = blob[4 + n:]
    return fields


def mpint(b):
    return int.from_bytes(b, "big", signed=True)


def check(der, blob):
    key = serialization.load_der_private_key(der, password=None)
    fields = ssh_fields(blob)
    if isinstance(key, dsa.DSAPrivateKey):
        priv = key.private_numbers()
        pub = priv.public_numbers
        p, q, g = pub.parameter_numbers.p, pub.parameter_numbers.q, pub.parameter_numbers.g
        if fields[0] != b"ssh-dss" or [mpint(f) for f in fields[1:]] != [p, q, g, pub.y]:
            return "blob differs"
        if pow(g, q, p) != 1 or pow(g, priv.x, p) != pub.y or not 0 < priv.x < q:
            return "inconsistent numbers"
        return "dsa %d %d" % (p.bit_length(), q.bit_length())
    if isinstance(key, rsa.RSAPrivateKey):
        priv = key.private_numbers()
        pub = priv.public_numbers
        if fields[0] != b"ssh-rsa" or [mpint(f) for f in fields[1:]] != [pub.e, pub.n]:
            return "blob differs"
        if priv.p * priv.q != pub.n or pow(pow(7, pub.e, pub.n), priv.d, pub.n) != 7:
            return "inconsistent numbers"
        return "rsa %d %d" % (pub.n.bit_length(), pub.e)
    return "other key type"


for line in sys.stdin:
    der, blob = line.split()
    try:
        print(check(bytes.fromhex(der), bytes.fromhex(blob)))
    except Exception as e:  # noqa: BLE001 - any failure is an answer
        print("error " + type(e).__name__)
