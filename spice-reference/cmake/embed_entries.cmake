# Writes a C++ source that holds every reference entry's JSON text in the table
# EMBEDDED_ENTRIES. Run as a script:
#   cmake -DENTRIES_DIR=<dir> -DROWS=<dialect/kind/file,...> -DOUTPUT=<file.cpp> -P embed_entries.cmake
# A row "hspice/directive/tran" is the file <dir>/hspice/directive/tran.json; a directive's row
# name gets its leading dot back (".tran"), an element's is the file name ("C").

string(REPLACE "," ";" _rows "${ROWS}")
list(LENGTH _rows _count)
set(_delimiter "nv_entry")

set(_out "// Generated from spice-reference/entries by embed_entries.cmake; do not edit.\n")
string(APPEND _out "#include \"spice/embedded_entries.hpp\"\n\nnamespace spice {\n\n")
string(APPEND _out "constinit const std::array<EmbeddedEntry, EMBEDDED_ENTRY_COUNT> EMBEDDED_ENTRIES = {{\n")
foreach(_row IN LISTS _rows)
  string(REPLACE "/" ";" _parts "${_row}")
  list(GET _parts 0 _dialect)
  list(GET _parts 1 _kind)
  list(GET _parts 2 _file)
  if(_kind STREQUAL "directive")
    set(_name ".${_file}")
  else()
    set(_name "${_file}")
  endif()
  file(READ "${ENTRIES_DIR}/${_row}.json" _json)
  string(FIND "${_json}" ")${_delimiter}\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "${_row}.json contains the raw-string delimiter )${_delimiter}\"")
  endif()
  string(APPEND _out "    {\"${_dialect}\", \"${_kind}\", \"${_name}\",\n     R\"${_delimiter}(${_json})${_delimiter}\"},\n")
endforeach()
string(APPEND _out "}};\n\n}  // namespace spice\n")

# Rewrite only on change so that dependants are not rebuilt for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _out)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_out}")
