# The README's keys table is docs/keys.txt's, row for row, as the manual page's and the Windows
# readme's are made from it.
#   cmake -DREADME=README.md -P readme_keys.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/keys.cmake)
perumia_keys(markdown table)
file(READ ${README} readme)
string(FIND "${readme}" "${table}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README}: its keys table is not docs/keys.txt's; it should read\n${table}")
endif()
message(STATUS "the README lists the keys of docs/keys.txt")
