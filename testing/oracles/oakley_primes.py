# Prints the Oakley group 2 and group 14 primes in hex (upper case), one a line,
# from their defining formulas (RFC 2409, 6.2 and RFC 3526, 3) with pi computed
# in integers by Machin's formula.
def arctan_inv(x, one):
    total = term = one // x
    x2, n, sign = x * x, 1, -1
    while term:
        term //= x2
        total += sign * (term // (2 * n + 1))
        sign, n = -sign, n + 1
    return total

def pi_floor(shift):
    # floor(2^shift * pi), with guard bits against the truncation of the series
    guard = 64
    one = 1 << (shift + guard)
    return (16 * arctan_inv(5, one) - 4 * arctan_inv(239, one)) >> guard

def oakley(size, shift, add):
    return 2**size - 2**(size - 64) - 1 + 2**64 * (pi_floor(shift) + add)

print('%X' % oakley(1024, 894, 129093))
print('%X' % oakley(2048, 1918, 124476))
