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

# net_vane_add_tests(TARGET_PREFIX LIBS... ) builds one GoogleTest program per tests/*_test.cpp
# file beside the calling CMakeLists, so a test file has its own program and can be run alone.
function(net_vane_add_tests prefix)
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  foreach(_src IN LISTS _tests)
    get_filename_component(_name "${_src}" NAME_WE)
    set(_target "${prefix}_${_name}")
    add_executable(${_target} "${_src}")
    target_link_libraries(${_target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main net_vane_warnings)
    target_compile_definitions(${_target} PRIVATE
      NET_VANE_CORPUS_DIR="${NET_VANE_CORPUS_DIR}"
      NET_VANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      NET_VANE_BINARY="$<TARGET_FILE:net-vane>")
    net_vane_use_test_pch(${_target})
    # A test that needs the corpus (tests/support/corpus.hpp) is named *corpus*_test.cpp and
    # carries the label "corpus": scripts/test.sh fails a CI run in which one was skipped.
    set(_labels "")
    if(_name MATCHES "corpus")
      set(_labels LABELS corpus)
    endif()
    gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ${_labels})
  endforeach()
endfunction()
