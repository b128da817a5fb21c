// zlib-pack: packs a file in the zlib format (RFC 1950: deflate with an Adler-32 check)
// with Crypto++'s ZlibCompressor, for a program's resource list; the installers inflate
// such resources. The packed file is written through a temporary beside it and renamed
// at the end, so a failed run leaves an earlier one as it was.
//
//   zlib-pack INPUT OUTPUT
#include <cryptopp/files.h>
#include <cryptopp/zlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zlib-pack INPUT OUTPUT\n";
    return 2;
  }
  const std::string input = argv[1], output = argv[2];
  const std::string temporary = output + ".tmp" + std::to_string(getpid());
  try {
    CryptoPP::FileSource source(input.c_str(), true,
                                new CryptoPP::ZlibCompressor(new CryptoPP::FileSink(temporary.c_str(), true)));
  } catch (const CryptoPP::Exception& e) {
    std::remove(temporary.c_str());
    std::cerr << "zlib-pack: " << e.what() << '\n';
    return 1;
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    std::cerr << "zlib-pack: cannot write '" << output << "': " << std::strerror(error) << '\n';
    return 1;
  }
  return 0;
}
