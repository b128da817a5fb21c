# quarvel_write_if_changed(<file> <text>): a file the configure writes, written only when
# its text changed, through a temporary renamed over it: a configure of an up-to-date tree
# touches nothing, so builds running beside it find nothing stale and no file half written.
function(quarvel_write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  string(RANDOM LENGTH 12 tag)
  file(WRITE ${file}.${tag}.tmp "${text}")
  file(RENAME ${file}.${tag}.tmp ${file})
endfunction()

# quarvel_configure_file(<input> <output>): configure_file(<input> <output> @ONLY), the
# output written as quarvel_write_if_changed writes: two configures of one tree at once
# (configure_file shares one temporary name between them) leave it whole.
function(quarvel_configure_file input output)
  get_filename_component(input ${input} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} _quarvel_template)
  string(CONFIGURE "${_quarvel_template}" _quarvel_text @ONLY)
  quarvel_write_if_changed(${output} "${_quarvel_text}")
endfunction()

# quarvel_library(<target> [SUBFOLDERS_ONLY] [DIRS <subfolders>...] [DEPS <targets>...]
#                  [TEST_DEPS <targets>...] [TESTS_ALONE <files>...] [TEST_SHARDS <n>])
# One static library per folder: every .cpp/.c of the folder and of its topic
# subfolders named in DIRS, includes from the project root
# ("VoRarEzu/containers/datavect.h"), and the folder's tests/ as one GoogleTest
# program. DEPS names exactly the project folders the library's files include
# (scripts/check_includes.py checks it, and that every source file is compiled).
# SUBFOLDERS_ONLY makes a second library of a folder from its DIRS alone; its
# tests run in the folder's test program (name it in that library's TEST_DEPS).
# TESTS_ALONE and TEST_SHARDS go to quarvel_tests.
function(quarvel_library name)
  cmake_parse_arguments(Q "SUBFOLDERS_ONLY" "TEST_SHARDS" "DIRS;DEPS;TEST_DEPS;TESTS_ALONE" ${ARGN})
  set(patterns)
  set(homes)
  if(NOT Q_SUBFOLDERS_ONLY)
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    set(homes ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  foreach(dir ${Q_DIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND homes ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES QUARVEL_HOMES "${homes}")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_DEPS})
  if(NOT Q_SUBFOLDERS_ONLY)
    quarvel_tests(${name} ${name} ${Q_TEST_DEPS} ALONE ${Q_TESTS_ALONE} SHARDS ${Q_TEST_SHARDS})
  endif()
endfunction()

# Test programs compile their files QUARVEL_TEST_BATCH at a time as one unit, so each
# unit reads GoogleTest's headers once: a generated file per batch includes the files
# by their path from the project root, the same in every clone (the compile cache
# serves them all). Files of one unit keep their names in a namespace named after
# the file; scripts/check_unity.py checks that before the unit compiles.
set(QUARVEL_TEST_BATCH 8 CACHE STRING "Test files compiled as one unit (1: each on its own)")

# quarvel_tests(<prefix> <libs>... [ALONE <files>...] [SHARDS <n>]): tests/*.cpp of the
# current folder, if any, as the program <prefix>_tests. ALONE: files compiled on their
# own (one that defines what a header of tests/ declares outside a namespace of its
# own, or whose headers cannot meet the others'). SHARDS: the program runs as <n> ctest
# tests, each a share of its cases (GoogleTest's sharding), so a long program does not
# hold one core to the end.
function(quarvel_tests prefix)
  cmake_parse_arguments(T "" "SHARDS" "ALONE" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  if(NOT BUILD_TESTING)
    quarvel_unbuilt(${prefix}_tests "BUILD_TESTING is off" ${tsrcs})
    return()
  endif()
  list(SORT tsrcs)
  set(alone)
  foreach(f ${T_ALONE})
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT abs IN_LIST tsrcs)
      message(FATAL_ERROR "${prefix}_tests: ALONE names ${f}, which is no file of tests/")
    endif()
    list(APPEND alone ${abs})
  endforeach()
  set(batched ${tsrcs})
  if(alone)
    list(REMOVE_ITEM batched ${alone})
  endif()
  list(LENGTH batched count)
  if(QUARVEL_TEST_BATCH LESS 2 OR count LESS 2)
    add_executable(${prefix}_tests ${tsrcs})
  else()
    _quarvel_test_batches(${prefix}_tests "${batched}" units)
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
    add_executable(${prefix}_tests ${units} ${alone} ${batched})
  endif()
  set_target_properties(${prefix}_tests PROPERTIES QUARVEL_TESTS ON)
  target_include_directories(${prefix}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(${prefix}_tests PRIVATE ${T_UNPARSED_ARGUMENTS} quarvel_testing winplat_testing GTest::gtest GTest::gmock Threads::Threads)
  # One ctest test per program (or per share): its cases run in one process, each on a
  # fresh machine of its own (death tests still fork); GTEST_FILTER picks cases. COST
  # starts the larger programs first.
  list(LENGTH tsrcs cost)
  set(environment "QUARVEL_BINARY_DIR=${PROJECT_BINARY_DIR};TMPDIR=${QUARVEL_TEST_MACHINES};WINPLAT_ROOT=${PROJECT_BINARY_DIR}/machine/default")
  if(T_SHARDS GREATER 1)
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      math(EXPR n "${i} + 1")
      add_test(NAME ${prefix}_tests_${n} COMMAND ${prefix}_tests)
      math(EXPR share "${cost} / ${T_SHARDS} + 1")
      set_tests_properties(${prefix}_tests_${n} PROPERTIES COST ${share} FIXTURES_REQUIRED quarvel_machines
          ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    add_test(NAME ${prefix}_tests COMMAND ${prefix}_tests)
    set_tests_properties(${prefix}_tests PROPERTIES COST ${cost} FIXTURES_REQUIRED quarvel_machines
        ENVIRONMENT "${environment}")
  endif()
endfunction()

# _quarvel_test_batches(<program> <files> <out>): the program's units, QUARVEL_TEST_BATCH
# files each in the files' order, written only when they change (no rebuild at a
# configure that changes nothing), and before each unit compiles, the check that its
# files keep their names to themselves.
function(_quarvel_test_batches program files out)
  set(units)
  set(unit_files)
  set(index 0)
  list(LENGTH files count)
  foreach(f ${files})
    list(APPEND unit_files ${f})
    list(LENGTH unit_files size)
    math(EXPR index "${index} + 1")
    if(size EQUAL QUARVEL_TEST_BATCH OR index EQUAL count)
      list(LENGTH units number)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${program}_unit_${number}.cpp)
      set(text "// ${program}, unit ${number}: written by quarvel_tests (cmake/quarvel.cmake).\n")
      foreach(u ${unit_files})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${u})
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      quarvel_write_if_changed(${unit} "${text}")
      set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${program}_unit_${number}.checked)
      add_custom_command(OUTPUT ${stamp}
        COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/check_unity.py --stamp ${stamp} ${unit_files}
        DEPENDS ${PROJECT_SOURCE_DIR}/scripts/check_unity.py ${unit_files}
        COMMENT "Checking the files of ${program}, unit ${number}"
        VERBATIM)
      # GCC takes the included files for headers, where a type of a named namespace with a
      # member or base of an anonymous one draws a warning: each is included here only.
      set_source_files_properties(${unit} PROPERTIES OBJECT_DEPENDS ${stamp}
        COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
      list(APPEND units ${unit} ${stamp})
      set(unit_files)
    endif()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Where the tests' machines go: one folder of the build, made before any test runs.
set(QUARVEL_TEST_MACHINES ${PROJECT_BINARY_DIR}/machine/tests)
if(BUILD_TESTING)
  add_test(NAME test_machines COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARVEL_TEST_MACHINES})
  set_tests_properties(test_machines PROPERTIES FIXTURES_SETUP quarvel_machines)
endif()

# quarvel_header_owner(<file or folder> <target>): headers outside every target's
# folders (a shared include folder) and the target a folder including them names.
function(quarvel_header_owner path target)
  get_filename_component(abs ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUARVEL_HEADER_OWNERS "${abs}=${target}")
endfunction()

# quarvel_unbuilt(<name> <reason> <sources>...): sources this configuration leaves
# out on purpose (an option that is off), so the check does not call them strays.
function(quarvel_unbuilt name reason)
  foreach(src ${ARGN})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY QUARVEL_UNBUILT "${name}=${reason}=${abs}")
  endforeach()
endfunction()

function(_quarvel_directories dir out)
  set(all ${dir})
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subs})
    _quarvel_directories(${sub} more)
    list(APPEND all ${more})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# quarvel_write_manifest(<file>): every target with its type, folder, sources and
# links, for scripts/check_includes.py. Called once, after the last add_subdirectory.
function(quarvel_write_manifest file)
  set(lines "root\t${PROJECT_SOURCE_DIR}\nbinary\t${PROJECT_BINARY_DIR}\n")
  _quarvel_directories(${PROJECT_SOURCE_DIR} dirs)
  foreach(dir ${dirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(tests ${t} QUARVEL_TESTS)
      string(APPEND lines "target\t${t}\t${type}\t${dir}\t${tests}\n")
      get_target_property(homes ${t} QUARVEL_HOMES)
      if(homes)
        foreach(h ${homes})
          string(APPEND lines "home\t${t}\t${h}\n")
        endforeach()
      endif()
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(srcs ${t} SOURCES)
        foreach(s ${srcs})
          get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
          string(APPEND lines "source\t${t}\t${abs}\n")
        endforeach()
        get_target_property(links ${t} LINK_LIBRARIES)
      else()
        get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
      endif()
      if(links)
        foreach(l ${links})
          string(APPEND lines "link\t${t}\t${l}\n")
        endforeach()
      endif()
    endforeach()
  endforeach()
  get_property(owners GLOBAL PROPERTY QUARVEL_HEADER_OWNERS)
  foreach(o ${owners})
    string(REPLACE "=" "\t" o "${o}")
    string(APPEND lines "owner\t${o}\n")
  endforeach()
  get_property(unbuilt GLOBAL PROPERTY QUARVEL_UNBUILT)
  foreach(u ${unbuilt})
    string(REPLACE "=" "\t" u "${u}")
    string(APPEND lines "unbuilt\t${u}\n")
  endforeach()
  quarvel_write_if_changed(${file} "${lines}")
endfunction()

# quarvel_zlib_pack(<output> <input> [DEPENDS <targets or files>...]): a build step that
# packs <input> in the zlib format with zlib-pack (installer/tools/zlib_pack) into
# <output>, for a program's resource list. <input> may be a generator expression such
# as $<TARGET_FILE:tool>, with the tool in DEPENDS.
function(quarvel_zlib_pack output input)
  cmake_parse_arguments(Z "" "" "DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${output}
    COMMAND zlib-pack ${input} ${output}
    DEPENDS zlib-pack ${input} ${Z_DEPENDS}
    COMMENT "Packing ${output}"
    VERBATIM)
endfunction()

# quarvel_lzma_archive(<output> FILES <name> <file> [<name> <file>]... [DEPENDS
# <targets or files>...]): a build step that packs each <file> under <name>, in order,
# into the installers' LZMA archive with archive-builder (installer/tools), for a
# program's resource list. A <file> may be a generator expression such as
# $<TARGET_FILE:tool>, with the tool in DEPENDS.
function(quarvel_lzma_archive output)
  cmake_parse_arguments(A "" "" "FILES;DEPENDS" ${ARGN})
  set(inputs)
  set(i 1)
  list(LENGTH A_FILES count)
  while(i LESS count)
    list(GET A_FILES ${i} file)
    list(APPEND inputs ${file})
    math(EXPR i "${i} + 2")
  endwhile()
  add_custom_command(OUTPUT ${output}
    COMMAND archive-builder ${output} ${A_FILES}
    DEPENDS archive-builder ${inputs} ${A_DEPENDS}
    COMMENT "Packing ${output}"
    VERBATIM)
endfunction()

# quarvel_standin_file(<target> <file> <kind>): the layer's stand-in program of <kind>
# (server, uninstaller, recorder) as <file>, a file of an installer's payload made
# before <target>. A build with the tests makes a launcher of this build's stand-in
# (sanitizer builds of them are 38 MB each even stripped); a build without makes a
# stripped copy.
function(quarvel_standin_file target file kind)
  if(BUILD_TESTING)
    # The program's path is read from a quoted here-document, so it may hold any
    # character a folder name holds (blanks, apostrophes).
    file(GENERATE OUTPUT ${file}
      CONTENT "#!/bin/sh\nIFS= read -r program <<'END'\n$<TARGET_FILE:standin-${kind}>\nEND\nexec \"$program\" \"$@\"\n")
    add_dependencies(${target} standin-${kind})
  else()
    get_filename_component(folder ${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    add_custom_command(OUTPUT ${file} COMMAND ${CMAKE_STRIP} -o ${file} $<TARGET_FILE:standin-${kind}>
      DEPENDS standin-${kind} VERBATIM)
  endif()
endfunction()

# quarvel_fuzz_targets(<names>... LIBS <targets>...): the libFuzzer targets of the
# current folder, each fuzz/<name>_fuzz.cpp (which defines the target's name, set-up
# and probe, fuzz/<name>_probe.h, which the folder's seed-corpus tests run too) behind
# the shared entry testing/fuzz/fuzz_main.cpp, linking LIBS. Built only with
# QUARVEL_FUZZ (clang); `make fuzz FUZZ=<name>` builds one and runs it (scripts/fuzz.sh).
function(quarvel_fuzz_targets)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  foreach(name ${F_UNPARSED_ARGUMENTS})
    if(QUARVEL_FUZZ)
      add_executable(${name}_fuzz fuzz/${name}_fuzz.cpp)
      target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${name}_fuzz PRIVATE quarvel_fuzz_main ${F_LIBS} winplat_testing)
    else()
      quarvel_unbuilt(${name}_fuzz "QUARVEL_FUZZ is off" fuzz/${name}_fuzz.cpp)
    endif()
  endforeach()
endfunction()
