# For each line, the hex of an address text: the C library's reading of it
# (inet_aton) as 8 hex digits of the address bytes, or "none" when it is no address.
import socket
import sys

for line in sys.stdin:
    text = bytes.fromhex(line.strip()).decode('latin-1')
    try:
        print(socket.inet_aton(text).hex())
    except (OSError, ValueError):
        print('none')
