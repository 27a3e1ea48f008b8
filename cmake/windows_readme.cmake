# The Windows player's README.txt (docs/README-windows.txt.in), plain text with CRLF line ends:
# the game's description is the README's first paragraph, its keys docs/keys.txt's, the
# project's licence debian/copyright's statement of it.
include(keys)

# TEXT's words in lines of at most 78 characters.
function(perumia_wrap text out)
  # A semicolon would split CMake's list: it is kept aside as a word no text has.
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REGEX REPLACE "[ \n]+" ";" words "${text}")
  set(wrapped "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 78)
      string(APPEND wrapped "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(REPLACE "@SEMICOLON@" ";" wrapped "${wrapped}${line}")
  set(${out} "${wrapped}" PARENT_SCOPE)
endfunction()

file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "^# perumia\n\n([^\n]+(\n[^\n]+)*)")
  message(FATAL_ERROR "README.md: no paragraph under its title for the Windows readme")
endif()
string(REPLACE "**" "" about "${CMAKE_MATCH_1}")
perumia_wrap("${about}" PERUMIA_ABOUT)

file(READ ${CMAKE_SOURCE_DIR}/debian/copyright copyright)
if(NOT copyright MATCHES "\nFiles: \\*\nCopyright: ([^\n]+)\nLicense: [^\n]+\n ([^\n]+(\n [^\n]+)*)")
  message(FATAL_ERROR "debian/copyright: no statement of the game's licence (Files: *)")
endif()
set(owner "${CMAKE_MATCH_1}")
perumia_wrap("perumia is copyright ${owner}. ${CMAKE_MATCH_2}" PERUMIA_LICENCE)

perumia_keys(text PERUMIA_KEYS_TEXT)
set(PERUMIA_TITLE "perumia ${PROJECT_VERSION} for Windows")
string(LENGTH "${PERUMIA_TITLE}" length)
string(REPEAT "=" ${length} PERUMIA_TITLE_LINE)
# Every line ends CRLF, the ones the values above bring too: Notepad's and every Windows tool's.
set(PERUMIA_WINDOWS_README ${CMAKE_BINARY_DIR}/generated/README.txt)
configure_file(${CMAKE_SOURCE_DIR}/docs/README-windows.txt.in ${PERUMIA_WINDOWS_README}.lf @ONLY)
file(GENERATE OUTPUT ${PERUMIA_WINDOWS_README} INPUT ${PERUMIA_WINDOWS_README}.lf NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md
             ${CMAKE_SOURCE_DIR}/debian/copyright ${PERUMIA_KEYS_FILE})
