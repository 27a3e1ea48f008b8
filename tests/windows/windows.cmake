# The Windows build's tests (scripts/windows.sh test): the test programs it makes today, each
# run whole under Wine, in one prefix of the build folder that a first test starts and a last
# one stops (wine.sh).
set(wine ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine.sh)
set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
add_test(NAME wine_start COMMAND ${wine} ${wine_prefix} start)
add_test(NAME wine_stop COMMAND ${wine} ${wine_prefix} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)

# One program per code folder, as in the Linux build; each is one test here, its cases run in
# one Wine process.
function(perumia_wine_test folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  string(REPLACE "/" "_" name ${folder})
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(test_${name} perumia_data)
  add_test(NAME wine_${name} COMMAND ${wine} ${wine_prefix} run $<TARGET_FILE:test_${name}>)
  set_tests_properties(wine_${name} PROPERTIES FIXTURES_REQUIRED wine WORKING_DIRECTORY ${PERUMIA_OUTPUT_DIR}
                       ENVIRONMENT "PERUMIA_BUILD_DIR=${PERUMIA_OUTPUT_DIR}")
endfunction()

perumia_wine_test(random perumia_random)
perumia_wine_test(platform/device perumia_device)
perumia_wine_test(platform/file perumia_platform)

# The command line, the executable's folder and the working folder with Japanese names.
add_executable(print_arguments ${CMAKE_CURRENT_SOURCE_DIR}/windows/print_arguments.cpp)
target_link_libraries(print_arguments PRIVATE perumia_platform)
set_target_properties(print_arguments PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME wine_utf8_names
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/arguments_test.sh ${wine} ${wine_prefix}
                 $<TARGET_FILE:print_arguments> $<TARGET_FILE:test_platform_file>)
set_tests_properties(wine_utf8_names PROPERTIES FIXTURES_REQUIRED wine)
