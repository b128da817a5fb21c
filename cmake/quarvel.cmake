# quarvel_library(<target> [DIRS <subfolders>...] [DEPS <targets>...])
# One static library per folder: every .cpp/.c of the folder and of its topic
# subfolders named in DIRS, includes from the
# project root ("VoRarEzu/containers/datavect.h"), and the folder's tests/ as one GoogleTest
# program whose cases ctest runs one by one.
function(quarvel_library name)
  cmake_parse_arguments(Q "" "" "DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(dir ${Q_DIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  if(NOT srcs)
    # A folder whose code is still to come.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp "")
    set(srcs ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_DEPS})
  quarvel_tests(${name} ${name} ${Q_TEST_DEPS})
endfunction()

# quarvel_tests(<prefix> <libs>...): tests/*.cpp of the current folder, if any.
function(quarvel_tests prefix)
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${prefix}_tests ${tsrcs})
  target_include_directories(${prefix}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${prefix}_tests PRIVATE ${ARGN} winplat_testing GTest::gtest GTest::gmock Threads::Threads)
  target_compile_definitions(${prefix}_tests PRIVATE
      QUARVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      QUARVEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${prefix}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QUARVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
