// TrevalaneInstaller: installs the client product (see installer/client/trevalane_installer.h).
#include "installer/client/trevalane_installer.h"

int main() { return TrevalaneInstallerMain(); }
