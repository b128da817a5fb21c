# The LZMA SDK as Debian's lzma-dev ships it: C sources beside the headers in
# <include>/lzma/. Built here as the static library `lzma_sdk` (decoder, encoder and its
# match finder, single-threaded: the package has no multi-threaded match finder),
# always optimised and without warnings, whatever the build type; our own code keeps
# -Wall -Wextra. Link it as LzmaSdk::lzma_sdk and include <lzma/LzmaDec.h>,
# <lzma/LzmaEnc.h>.
find_path(LZMA_SDK_INCLUDE_DIR lzma/LzmaDec.c)
if(NOT LZMA_SDK_INCLUDE_DIR)
  message(FATAL_ERROR "LZMA SDK sources not found (lzma/LzmaDec.c): install Debian's lzma-dev (scripts/setup.sh)")
endif()
set(_lzma_sdk ${LZMA_SDK_INCLUDE_DIR}/lzma)
add_library(lzma_sdk STATIC ${_lzma_sdk}/LzmaDec.c ${_lzma_sdk}/LzmaEnc.c ${_lzma_sdk}/LzFind.c)
target_compile_definitions(lzma_sdk PUBLIC _7ZIP_ST)
target_compile_options(lzma_sdk PRIVATE -w -O3)
target_include_directories(lzma_sdk SYSTEM INTERFACE ${LZMA_SDK_INCLUDE_DIR})
add_library(LzmaSdk::lzma_sdk ALIAS lzma_sdk)
