# The Windows build's tests (scripts/windows.sh test): the test programs it makes today, each
# run whole under Wine, in one prefix of the build folder that a first test starts and a last
# one stops (wine.sh).
set(wine ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh)
set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
add_test(NAME wine_start COMMAND ${wine} ${wine_prefix} start)
add_test(NAME wine_stop COMMAND ${wine} ${wine_prefix} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# A test program of perumia_test's: one test here, its cases run in one Wine process.
function(perumia_wine_test program)
  string(REGEX REPLACE "^test_" "wine_" name ${program})
  add_test(NAME ${name} COMMAND ${wine} ${wine_prefix} run $<TARGET_FILE:${program}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine WORKING_DIRECTORY ${PERUMIA_OUTPUT_DIR})
endfunction()

perumia_test(random perumia_random)
perumia_test(platform/device perumia_device)
perumia_test(platform/file perumia_platform)

# The command line, the executable's folder and the working folder with Japanese names.
add_executable(print_arguments ${CMAKE_CURRENT_SOURCE_DIR}/windows/print_arguments.cpp)
target_link_libraries(print_arguments PRIVATE perumia_platform)
set_target_properties(print_arguments PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME wine_utf8_names
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/arguments_test.sh ${wine} ${wine_prefix}
                 $<TARGET_FILE:print_arguments> $<TARGET_FILE:test_platform_file>)
set_tests_properties(wine_utf8_names PROPERTIES FIXTURES_REQUIRED wine)
