# The README's C example is the program the tests build and run: its text,
# indented as a code block, stands in the README.
#   -DREADME=... -DPROGRAM=...
file(READ ${README} readme)
file(STRINGS ${PROGRAM} lines)
set(block "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    string(APPEND block "\n")
  else()
    string(APPEND block "    ${line}\n")
  endif()
endforeach()
string(FIND "${readme}" "${block}" at)
if(at LESS 0)
  message(FATAL_ERROR "README.md does not show ${PROGRAM} as it is")
endif()
