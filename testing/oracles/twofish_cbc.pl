# Twofish in CBC mode with Crypt::Twofish, which encrypts single blocks; the
# chaining is done here. Each argument is KEY:IV:DATA in hex; one line of
# ciphertext hex out per argument.
use strict;
use warnings;
use Crypt::Twofish;

for my $case (@ARGV) {
    my ($key, $iv, $data) = map { pack('H*', $_) } split(/:/, $case, -1);
    my $cipher = Crypt::Twofish->new($key);
    my ($chain, $out) = ($iv, '');
    for (my $at = 0; $at < length($data); $at += 16) {
        $chain = $cipher->encrypt(substr($data, $at, 16) ^ $chain);
        $out .= $chain;
    }
    print unpack('H*', $out), "\n";
}
