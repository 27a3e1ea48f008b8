# The device's tests built for node with Emscripten (scripts/web.sh): the rectangle loop in
# WebAssembly, with the kernels of its own SIMD, held to the general path pixel for pixel as the
# native build holds its SSE2 and AVX2 kernels. GoogleTest is built from the sources Debian's
# libgtest-dev installs; the native build's ctest runs the program on node (web_device_kernels).
set(PERUMIA_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources, as libgtest-dev installs them")
if(NOT EXISTS ${PERUMIA_GTEST_SOURCES}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${PERUMIA_GTEST_SOURCES}: install libgtest-dev (scripts/setup.sh does)")
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PERUMIA_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(test_web_device
  ${CMAKE_SOURCE_DIR}/tests/graphics/quad_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/graphics/clear_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/device/clear_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/device/raster_test.cpp)
target_link_libraries(test_web_device PRIVATE perumia_graphics perumia_platform_headless gtest gtest_main gmock)
target_include_directories(test_web_device PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_options(test_web_device PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
set_target_properties(test_web_device PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
