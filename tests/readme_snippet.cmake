# cmake -DREADME=... -DSNIPPET=... -DLANGUAGE=... -P readme_snippet.cmake
# Fails unless the README shows the editor set-up file exactly, as one ```LANGUAGE block, so
# the set-up the editor tests load is the one the README gives.
file(READ "${README}" readme)
file(READ "${SNIPPET}" snippet)
string(FIND "${readme}" "\n```${LANGUAGE}\n${snippet}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show ${SNIPPET} as it is; its block should read:\n"
                      "```${LANGUAGE}\n${snippet}```")
endif()
