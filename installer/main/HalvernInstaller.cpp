// HalvernInstaller: installs one site of the server product on this machine, from its
// options (unattended) or the dialog; the exit code tells how it ended.
#include "installer/halvern_installer.h"

int main() { return HalvernInstallerMain(); }
