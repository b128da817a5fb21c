<?php
// php-seclib's Net_SSH2 as the client of the engine's demo server:
//   php seclib_client.php HOST PORT USER PASSWORD_FILE|- KEY|- HOST_PUB COMMAND
// Logs in with the password or the PEM key, checks the host key against the
// one-line public key, runs the command and prints its output, then the
// names negotiated as JSON on the last line. Exits 1 on any failure.
set_include_path(get_include_path() . PATH_SEPARATOR . '/usr/share/php');
require_once 'Net/SSH2.php';
require_once 'Crypt/RSA.php';

list(, $host, $port, $user, $passwordFile, $keyFile, $hostPub, $command) = $argv;
$ssh = new Net_SSH2($host, (int)$port, 30);
$expected = implode(' ', array_slice(explode(' ', trim(file_get_contents($hostPub))), 0, 2));
if ($ssh->getServerPublicHostKey() !== $expected) {
    fwrite(STDERR, "host key differs\n");
    exit(1);
}
if ($keyFile !== '-') {
    $key = new Crypt_RSA();
    $key->loadKey(file_get_contents($keyFile));
    $ok = $ssh->login($user, $key);
} else {
    $ok = $ssh->login($user, explode("\n", file_get_contents($passwordFile))[0]);
}
if (!$ok) {
    fwrite(STDERR, "login failed\n");
    exit(1);
}
echo $ssh->exec($command);
echo json_encode($ssh->getAlgorithmsNegotiated()), "\n";
exit($ssh->getExitStatus() === 0 ? 0 : 1);
