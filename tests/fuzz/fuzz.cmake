# Fuzz targets for every reader of bytes from outside the program: the WAV and Ogg Vorbis
# readers, the BMP reader with the texture conversion, the key-name table, the headless
# runner's scripts and the replay files. In every build each target is a plain program that
# replays its seed corpus (one CTest test per target); with clang and PERUMIA_FUZZ=ON they are
# libFuzzer programs.
# The seeds are made by the data generator at build time.
set(PERUMIA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PERUMIA_CORPUS_DIR ${CMAKE_BINARY_DIR}/fuzz/corpus)

set(PERUMIA_LIBFUZZER OFF)
if(PERUMIA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL Clang)
  set(PERUMIA_LIBFUZZER ON)
endif()

# One file per folder stands for the whole corpus; the generator rewrites them all.
add_custom_command(
  OUTPUT ${PERUMIA_CORPUS_DIR}/wav/mono8.wav ${PERUMIA_CORPUS_DIR}/ogg/mono.ogg
         ${PERUMIA_CORPUS_DIR}/bmp/bits24.bmp ${PERUMIA_CORPUS_DIR}/keynames/table.txt
         ${PERUMIA_CORPUS_DIR}/script/keys.txt ${PERUMIA_CORPUS_DIR}/replay/play.txt
  COMMAND perumia-datagen corpus ${PERUMIA_CORPUS_DIR}
  DEPENDS perumia-datagen
  COMMENT "Generating the fuzz targets' seed inputs"
  VERBATIM)
add_custom_target(perumia_fuzz_corpus ALL
  DEPENDS ${PERUMIA_CORPUS_DIR}/wav/mono8.wav ${PERUMIA_CORPUS_DIR}/ogg/mono.ogg
          ${PERUMIA_CORPUS_DIR}/bmp/bits24.bmp ${PERUMIA_CORPUS_DIR}/keynames/table.txt
          ${PERUMIA_CORPUS_DIR}/script/keys.txt ${PERUMIA_CORPUS_DIR}/replay/play.txt)
# The sound tests load the corpus's Ogg Vorbis links that the decoder cannot set up.
add_dependencies(test_sound perumia_fuzz_corpus)

function(perumia_fuzz_target reader)
  set(target fuzz_${reader})
  if(PERUMIA_LIBFUZZER)
    add_executable(${target} ${PERUMIA_FUZZ_DIR}/${target}.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${PERUMIA_FUZZ_DIR}/${target}.cpp ${PERUMIA_FUZZ_DIR}/replay_main.cpp)
  endif()
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(${target} perumia_fuzz_corpus)
  # Replays the seeds once each (libFuzzer: -runs=0 runs the corpus and stops).
  set(flags)
  if(PERUMIA_LIBFUZZER)
    set(flags -runs=0)
  endif()
  add_test(NAME fuzz_replay_${reader}
           COMMAND ${target} ${flags} ${PERUMIA_CORPUS_DIR}/${reader}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_replay_${reader} PROPERTIES TIMEOUT 60
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=halt_on_error=1:suppressions=${PERUMIA_FUZZ_DIR}/ubsan.supp")
endfunction()

perumia_fuzz_target(wav perumia_sound)
perumia_fuzz_target(ogg perumia_sound)
perumia_fuzz_target(bmp perumia_graphics)
perumia_fuzz_target(keynames perumia_input)
perumia_fuzz_target(script perumia_headless_runner)
perumia_fuzz_target(replay perumia_platform_replay)
