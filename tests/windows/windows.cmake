# The Windows build's tests (scripts/windows.sh test, and the Windows step of scripts/test.sh),
# each run under Wine, in one prefix of the build folder on one X screen, which a first test
# starts and a last one stops (wine.sh).
set(wine ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh)
set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
add_test(NAME wine_start COMMAND ${wine} ${wine_prefix} start)
add_test(NAME wine_stop COMMAND ${wine} ${wine_prefix} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

include(${CMAKE_CURRENT_SOURCE_DIR}/golden/golden.cmake)

# The Linux headless runner the Windows one is held to (scripts/windows.sh builds one natively).
set(PERUMIA_LINUX_RUNNER "" CACHE FILEPATH "The Linux headless runner to check the Windows one against")
if(NOT PERUMIA_LINUX_RUNNER)
  message(FATAL_ERROR "the Windows tests need -DPERUMIA_LINUX_RUNNER=<a native perumia-headless>")
endif()

# A test program of perumia_test's: one test here, its cases run in one Wine process.
function(perumia_wine_test program)
  string(REGEX REPLACE "^test_" "wine_" name ${program})
  add_test(NAME ${name} COMMAND ${wine} ${wine_prefix} run $<TARGET_FILE:${program}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine WORKING_DIRECTORY ${PERUMIA_OUTPUT_DIR})
endfunction()

perumia_test(random perumia_random)
perumia_test(platform/device perumia_device)
perumia_test(platform/file perumia_platform)
perumia_test(platform/windows perumia_platform_windows)
# It opens windows on the run's screen: never while the game's window test has it.
set_tests_properties(wine_platform_windows PROPERTIES RESOURCE_LOCK wine_screen)

# A small Windows program of the tests' own, tests/windows/NAME.cpp.
function(perumia_wine_tool name)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/windows/${name}.cpp)
  target_link_libraries(${name} PRIVATE perumia_platform)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# The command line, the executable's folder and the working folder with Japanese names.
perumia_wine_tool(print_arguments)
add_test(NAME wine_utf8_names
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/arguments_test.sh ${wine} ${wine_prefix}
                 $<TARGET_FILE:print_arguments> $<TARGET_FILE:test_platform_file>)
set_tests_properties(wine_utf8_names PROPERTIES FIXTURES_REQUIRED wine)

# The headless runner under Wine as a command, taking the arguments the Linux one takes, for
# the scripts that play the Linux one.
set(wine_runner ${CMAKE_BINARY_DIR}/tests/perumia-headless)
file(GENERATE OUTPUT ${wine_runner}
     CONTENT "#!/bin/sh\n# The Windows headless runner, under Wine.\nexec \"${wine}\" \"${wine_prefix}\" run \"$<TARGET_FILE:perumia-headless>\" \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Every golden game to the very log the Linux runner plays, then long games of pseudo-random
# play to the same logs, shots, replays and sound.
perumia_golden_tests(wine_golden ${wine_runner} FIXTURES_REQUIRED wine)
add_test(NAME wine_runner_plays_as_linux
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/golden/runners_agree.sh ${PERUMIA_LINUX_RUNNER} ${wine_runner}
                 "the Windows runner" same)
set_tests_properties(wine_runner_plays_as_linux PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)

# The colour aid draws in the Windows runner as in the Linux one.
add_test(NAME wine_colour_aid
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/colour_aid_test.sh ${wine_runner} ${PERUMIA_LINUX_RUNNER})
set_tests_properties(wine_colour_aid PROPERTIES FIXTURES_REQUIRED wine)

# The programs as the zip holds them: window and console programs that need no DLL but
# Windows' own, and the zip unpacked into a Japanese folder plays a golden game.
add_test(NAME wine_zip
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/zip_test.sh ${wine} ${wine_prefix}
                 ${PERUMIA_WINDOWS_ZIP} ${PERUMIA_LINUX_RUNNER})
set_tests_properties(wine_zip PROPERTIES FIXTURES_REQUIRED wine)

# The manifests, version resources and icons of the zip's programs, read back by Debian's tools.
add_test(NAME windows_resources
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/resources_test.py ${PERUMIA_WINDOWS_ZIP}
                 ${PERUMIA_OUTPUT_DIR}/data/perumia.png ${CMAKE_SOURCE_DIR}/debian/copyright ${PROJECT_VERSION})

# The zip's notices, held to the two programs' links.
add_test(NAME windows_notices
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/notices/check_notices.sh ${PERUMIA_WINDOWS_ZIP} ${CMAKE_BINARY_DIR}
                 $<TARGET_PROPERTY:perumia,PERUMIA_LINK_RECORD> $<TARGET_PROPERTY:perumia-headless,PERUMIA_LINK_RECORD>)

# The game in its window, on the run's screen.
perumia_wine_tool(find_window)
add_test(NAME wine_window
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/window_test.sh ${wine} ${wine_prefix}
                 $<TARGET_FILE:perumia> $<TARGET_FILE:perumia-headless> $<TARGET_FILE:find_window>
                 ${PERUMIA_OUTPUT_DIR}/data/perumia.png)
set_tests_properties(wine_window PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180 RESOURCE_LOCK wine_screen)

# The game on a scaled display (192 and 144 dpi), Alt+Enter and back, closed by the window
# manager, the .exe alone in a folder, and its words on a console or, from Explorer, in a box.
add_test(NAME wine_desktop
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/desktop_test.sh ${wine} ${wine_prefix} $<TARGET_FILE:perumia>
                 $<TARGET_FILE:find_window> ${CMAKE_CURRENT_SOURCE_DIR}/windows/close_window.py)
set_tests_properties(wine_desktop PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 180 RESOURCE_LOCK wine_screen)

# SDL's virtual pad in the game's window under Wine walks the player (tests/e2e/pad_player.cpp).
add_executable(pad_player ${CMAKE_CURRENT_SOURCE_DIR}/e2e/pad_player.cpp)
target_link_libraries(pad_player PRIVATE perumia_shell perumia_platform_windows)
target_include_directories(pad_player PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(pad_player PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(pad_player perumia_data)
add_test(NAME wine_pad
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/pad_test.sh ${wine} ${wine_prefix} $<TARGET_FILE:pad_player>
                 ${PERUMIA_OUTPUT_DIR})
set_tests_properties(wine_pad PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120 RESOURCE_LOCK wine_screen)
