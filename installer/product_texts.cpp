/*
 * Builds the usage text once, on the first call, from the product name and version constants and
 * fixed lines; later calls return the same string.
 */
#include "installer/product_texts.h"

const std::string& UsageText() {
  // A function-local static is initialised once, safely across threads, and the returned reference
  // stays valid until the program ends.
  static const std::string text = std::string("This program will install ") + kProductFullName + " " + kProductVersion +
                                  "\n"
                                  "on the machine it is being run on.\n"
                                  "\n"
                                  "Halvern is an SSH2 server for Windows NT/2000/XP/2003.\n"
                                  "For more information, please visit https://www.quarvel.example/halvern/.\n"
                                  "\n"
                                  "This program must be run by a user with administrator privileges.\n"
                                  "If run without command line options, installation will be\n"
                                  "performed in interactive mode. If run with command line options,\n"
                                  "installation will be performed in unattended mode.\n"
                                  "\n"
                                  "Usage (unattended mode only):\n"
                                  " HalvernInstaller -installDir=directory OR -site=site-name\n"
                                  "                  [-acceptEULA] [-force] [-noRollback]\n"
                                  "                  [-settings=settings-file]\n"
                                  "\n"
                                  " site-name: \"Halvern\" for the default site\n"
                                  "            \"Halvern-<name>\" for a named site\n";
  // The adjacent literals join at compile time into one, so only the name, the space and the
  // version are appended at run time.
  return text;
}
