/*
 * Builds the usage text printed for help requests and command-line errors, putting the product's
 * full name, version and web address into fixed lines.
 */
#include "installer/client/client_texts.h"

const std::string& UsageText() {
  // The static is built on the first call and kept, so every later call returns a reference to the
  // same string without building it again.
  static const std::string text = std::string("This program will install ") + ProductFullName + " " + ProductVersion +
                                  "\n"
                                  "on the machine it is being run on.\n"
                                  "\n"
                                  "Trevalane is an SSH2 client for Windows 98/Me/NT/2000/XP/2003/\n"
                                  "Vista/2008. For more information, please visit " +
                                  ProductWebAddress +
                                  ".\n"
                                  "\n"
                                  "If this program is run without command line options, installation\n"
                                  "will be performed in interactive mode. If run with command line\n"
                                  "options, installation will be performed in unattended mode.\n"
                                  "\n"
                                  "Usage (unattended mode only):\n"
                                  " TrevalaneInstaller -installDir=directory\n"
                                  "                    [-acceptEULA] [-force] [-noRollback]\n"
                                  "                    [-installForMeOnly] [-noDesktopIcon]\n";
  return text;
}
