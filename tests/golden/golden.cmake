# Golden replays: fixed games whose logs are checked in, so any change of behaviour shows.
# scripts/update-golden.sh writes them anew after an intended change.
#
# perumia_golden_tests(PREFIX RUNNER [PROPERTY VALUE...]): every golden game played by the
# headless runner RUNNER (a command), one test PREFIX_NAME each, with the test properties given.
set(PERUMIA_GOLDEN_DIR ${CMAKE_CURRENT_LIST_DIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PERUMIA_GOLDEN_DIR}/scripted.txt)

function(perumia_golden_tests prefix runner)
  set(golden_test ${PERUMIA_GOLDEN_DIR}/golden_test.sh)
  set(names)
  # The scripted games: NAME START_MS FRAMES a line (scripted.txt).
  file(STRINGS ${PERUMIA_GOLDEN_DIR}/scripted.txt golden_games REGEX "^[^#]")
  foreach(golden ${golden_games})
    string(REGEX MATCH "^([a-z0-9_-]+) ([0-9]+) ([0-9]+)$" matched "${golden}")
    if(NOT matched)
      message(FATAL_ERROR "tests/golden/scripted.txt: '${golden}' is not NAME START_MS FRAMES")
    endif()
    add_test(NAME ${prefix}_${CMAKE_MATCH_1}
             COMMAND ${golden_test} ${runner} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    list(APPEND names ${prefix}_${CMAKE_MATCH_1})
  endforeach()
  # And games that players recorded in the window (perumia --record), each a NAME.replay there.
  file(GLOB golden_replays CONFIGURE_DEPENDS ${PERUMIA_GOLDEN_DIR}/*.replay)
  foreach(replay ${golden_replays})
    get_filename_component(name ${replay} NAME_WE)
    add_test(NAME ${prefix}_${name} COMMAND ${golden_test} ${runner} ${name} replay)
    list(APPEND names ${prefix}_${name})
  endforeach()
  if(ARGN)
    set_tests_properties(${names} PROPERTIES ${ARGN})
  endif()
endfunction()
