# The heavy headers every test program includes, compiled once and reused by all of them.
add_library(net_vane_test_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp")
target_link_libraries(net_vane_test_pch PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json
                                                net_vane_warnings)
target_precompile_headers(net_vane_test_pch PRIVATE
  <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
  <filesystem> <functional> <map> <memory> <optional> <string> <string_view> <vector>)

# Makes a test program use the shared precompiled header.
function(net_vane_use_test_pch target)
  target_precompile_headers(${target} REUSE_FROM net_vane_test_pch)
  target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
endfunction()

# How many test files one compiler run takes. Most of a test file's compile time is spent on
# what all of them share (GoogleTest's, gmock's and the JSON library's templates, the project's
# headers), so a batch of files compiles in little more time than one file does.
set(NET_VANE_TEST_BATCH_SIZE 16 CACHE STRING "Test files compiled together in one unity-build batch (1: one by one)")

# net_vane_add_test_program(TARGET [LABELS labels...] [TIMEOUT seconds] [LONG] SOURCES files...
# [LIBS libraries...] [LONG_TESTS names...]) builds one GoogleTest program of the given test
# files, compiled in unity batches, and registers each of its test cases as its own ctest test,
# with the given labels.
#
# LONG (every test of the program) and LONG_TESTS (the named ones, Suite.Name) mark tests that
# take many times longer than the rest: ctest starts them first (COST), so that on few cores
# the run does not end waiting for one of them started last. ctest learns the costs from a
# run, but a fresh clone (CI) has none.
function(net_vane_add_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "LONG" "TIMEOUT" "LABELS;SOURCES;LIBS;LONG_TESTS")
  if(NOT _arg_TIMEOUT)
    set(_arg_TIMEOUT 600)
  endif()
  add_executable(${target} ${_arg_SOURCES})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NET_VANE_TEST_BATCH_SIZE})
  target_link_libraries(${target} PRIVATE ${_arg_LIBS} net_vane_test_support
                                          GTest::gtest GTest::gmock GTest::gtest_main net_vane_warnings)
  target_compile_definitions(${target} PRIVATE
    NET_VANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    NET_VANE_BINARY="$<TARGET_FILE:net-vane>")
  # Tests that start the real program need it built.
  add_dependencies(${target} net-vane)
  net_vane_use_test_pch(${target})
  set(_labels "")
  if(_arg_LABELS)
    set(_labels LABELS ${_arg_LABELS})
  endif()
  set(_cost "")
  if(_arg_LONG)
    set(_cost COST 1000)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${_arg_TIMEOUT} ${_labels} ${_cost})
  if(_arg_LONG_TESTS)
    # Read by ctest after the discovered tests, whose names are in ${target}_TESTS.
    set(_costs "${CMAKE_CURRENT_BINARY_DIR}/${target}_costs.cmake")
    file(WRITE "${_costs}" "set(_long_tests \"${_arg_LONG_TESTS}\")\n"
      "foreach(_test IN LISTS ${target}_TESTS)\n"
      "  list(FIND _long_tests \"\${_test}\" _at)\n"
      "  if(NOT _at EQUAL -1)\n"
      "    set_tests_properties(\"\${_test}\" PROPERTIES COST 1000)\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_costs}")
  endif()
endfunction()

# net_vane_add_tests(TARGET_PREFIX LIBS... [LONG_TESTS names...]) builds the tests/*_test.cpp files beside the calling
# CMakeLists into two programs: TARGET_PREFIX_tests, and TARGET_PREFIX_corpus_tests of the files
# that need the corpus (test_support/corpus.hpp), named *corpus*_test.cpp, whose tests carry the
# label "corpus": scripts/test.sh fails a CI run in which one was skipped. Every test case is
# its own ctest test, so `ctest -R NAME` runs one case as before; `PROGRAM --gtest_filter=...`
# does the same without ctest.
function(net_vane_add_tests prefix)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "LONG_TESTS")
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  set(_corpus_tests ${_tests})
  list(FILTER _corpus_tests INCLUDE REGEX "/[^/]*corpus[^/]*_test\\.cpp$")
  list(FILTER _tests EXCLUDE REGEX "/[^/]*corpus[^/]*_test\\.cpp$")
  if(_tests)
    net_vane_add_test_program(${prefix}_tests SOURCES ${_tests} LIBS ${_arg_UNPARSED_ARGUMENTS}
                              LONG_TESTS ${_arg_LONG_TESTS})
  endif()
  if(_corpus_tests)
    net_vane_add_test_program(${prefix}_corpus_tests LABELS corpus LONG SOURCES ${_corpus_tests}
                              LIBS ${_arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# The tests of the real editors, set up by the README.
include(${CMAKE_CURRENT_LIST_DIR}/editor_tests.cmake)
