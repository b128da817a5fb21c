# quarvel_library(<target> [SUBFOLDERS_ONLY] [DIRS <subfolders>...] [DEPS <targets>...]
#                  [TEST_DEPS <targets>...])
# One static library per folder: every .cpp/.c of the folder and of its topic
# subfolders named in DIRS, includes from the project root
# ("VoRarEzu/containers/datavect.h"), and the folder's tests/ as one GoogleTest
# program. DEPS names exactly the project folders the library's files include
# (scripts/check_includes.py checks it, and that every source file is compiled).
# SUBFOLDERS_ONLY makes a second library of a folder from its DIRS alone; its
# tests run in the folder's test program (name it in that library's TEST_DEPS).
function(quarvel_library name)
  cmake_parse_arguments(Q "SUBFOLDERS_ONLY" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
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
    quarvel_tests(${name} ${name} ${Q_TEST_DEPS})
  endif()
endfunction()

# quarvel_tests(<prefix> <libs>...): tests/*.cpp of the current folder, if any.
function(quarvel_tests prefix)
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  if(NOT BUILD_TESTING)
    quarvel_unbuilt(${prefix}_tests "BUILD_TESTING is off" ${tsrcs})
    return()
  endif()
  add_executable(${prefix}_tests ${tsrcs})
  set_target_properties(${prefix}_tests PROPERTIES QUARVEL_TESTS ON)
  target_include_directories(${prefix}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${prefix}_tests PRIVATE ${ARGN} quarvel_testing winplat_testing GTest::gtest GTest::gmock Threads::Threads)
  # One ctest test per program: its cases run in one process, each on a fresh machine
  # of its own (death tests still fork); GTEST_FILTER picks cases. COST starts the
  # larger programs first.
  add_test(NAME ${prefix}_tests COMMAND ${prefix}_tests)
  list(LENGTH tsrcs cost)
  set_tests_properties(${prefix}_tests PROPERTIES COST ${cost} FIXTURES_REQUIRED quarvel_machines
      ENVIRONMENT "QUARVEL_BINARY_DIR=${PROJECT_BINARY_DIR};TMPDIR=${QUARVEL_TEST_MACHINES};WINPLAT_ROOT=${PROJECT_BINARY_DIR}/machine/default")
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
  file(WRITE ${file}.new "${lines}")
  configure_file(${file}.new ${file} COPYONLY)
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
    file(GENERATE OUTPUT ${file} CONTENT "#!/bin/sh\nexec '$<TARGET_FILE:standin-${kind}>' \"$@\"\n")
    add_dependencies(${target} standin-${kind})
  else()
    get_filename_component(folder ${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    add_custom_command(OUTPUT ${file} COMMAND ${CMAKE_STRIP} -o ${file} $<TARGET_FILE:standin-${kind}>
      DEPENDS standin-${kind} VERBATIM)
  endif()
endfunction()
