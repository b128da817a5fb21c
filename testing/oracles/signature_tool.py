# Independent checks of SSH key operations with python3-cryptography.
#   verify KEY.pem MESSAGE SIGNATURE   prints ok or bad (DSA: r then s, 20 bytes each)
#   sign KEY.pem MESSAGE OUT           DSA: r then s; RSA: PKCS #1 v1.5; SHA-1
#   openssh-public KEY.der             the OpenSSH public-key line of a PKCS #8 DER key
import sys
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import dsa, padding, utils

def read(path):
    with open(path, 'rb') as f:
        return f.read()

def pem_key(path):
    return serialization.load_pem_private_key(read(path), password=None)

command = sys.argv[1]
if command == 'verify':
    key = pem_key(sys.argv[2]).public_key()
    message, signature = read(sys.argv[3]), read(sys.argv[4])
    try:
        if isinstance(key, dsa.DSAPublicKey):
            if len(signature) != 40:
                raise InvalidSignature()
            der = utils.encode_dss_signature(int.from_bytes(signature[:20], 'big'),
                                             int.from_bytes(signature[20:], 'big'))
            key.verify(der, message, hashes.SHA1())
        else:
            key.verify(signature, message, padding.PKCS1v15(), hashes.SHA1())
        print('ok')
    except InvalidSignature:
        print('bad')
elif command == 'sign':
    key = pem_key(sys.argv[2])
    message = read(sys.argv[3])
    if isinstance(key, dsa.DSAPrivateKey):
        r, s = utils.decode_dss_signature(key.sign(message, hashes.SHA1()))
        signature = r.to_bytes(20, 'big') + s.to_bytes(20, 'big')
    else:
        signature = key.sign(message, padding.PKCS1v15(), hashes.SHA1())
    with open(sys.argv[4], 'wb') as f:
        f.write(signature)
elif command == 'openssh-public':
    key = serialization.load_der_private_key(read(sys.argv[2]), password=None)
    sys.stdout.write(key.public_key().public_bytes(serialization.Encoding.OpenSSH,
                                                   serialization.PublicFormat.OpenSSH).decode())
else:
    sys.exit('unknown command ' + command)
