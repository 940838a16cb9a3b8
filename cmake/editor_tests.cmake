# net_vane_add_editor_test(EDITOR PROGRAM name SNIPPET file LANGUAGE fence SESSION test
#                          SETUP_VARIABLE variable TIMEOUT seconds ARGS arguments...)
# registers the two tests of one real editor. EDITOR_readme_setup fails unless README.md shows
# the editor's set-up file (examples/editors/SNIPPET) exactly, as one ```LANGUAGE block, so the
# README cannot drift from what the session loads. SESSION runs PROGRAM ARGS against the server
# under test: NET_VANE_BINARY names it and its folder comes first on PATH (the set-up finds
# `net-vane` there, as a user's does), and the environment variable SETUP_VARIABLE names the
# set-up file to load. Where PROGRAM is not installed only the README test is registered.
function(net_vane_add_editor_test editor)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "PROGRAM;SNIPPET;LANGUAGE;SESSION;SETUP_VARIABLE;TIMEOUT" "ARGS")
  set(_snippet "${CMAKE_SOURCE_DIR}/examples/editors/${_arg_SNIPPET}")
  add_test(NAME ${editor}_readme_setup
    COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md -DSNIPPET=${_snippet}
            -DLANGUAGE=${_arg_LANGUAGE} -P ${CMAKE_SOURCE_DIR}/tests/readme_snippet.cmake)

  string(TOUPPER "${_arg_PROGRAM}_EXECUTABLE" _program_variable)
  find_program(${_program_variable} ${_arg_PROGRAM})
  if(NOT ${_program_variable})
    message(WARNING "${_arg_PROGRAM} not found: ${_arg_SESSION} is not registered (scripts/setup.sh installs it)")
    return()
  endif()
  add_test(NAME ${_arg_SESSION} COMMAND ${${_program_variable}} ${_arg_ARGS})
  set_tests_properties(${_arg_SESSION} PROPERTIES
    ENVIRONMENT "NET_VANE_BINARY=$<TARGET_FILE:net-vane>;${_arg_SETUP_VARIABLE}=${_snippet}"
    ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:$<TARGET_FILE_DIR:net-vane>"
    TIMEOUT ${_arg_TIMEOUT})
endfunction()
