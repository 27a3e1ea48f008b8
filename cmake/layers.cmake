# The layers of the program run one way. perumia_check_layer(target FORBIDDEN...) stops the
# configuration when `target` reaches any of FORBIDDEN through its link libraries, however
# indirectly: a library that calls upward has to be moved, not linked around.
function(perumia_check_layer target)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST ARGN)
      message(FATAL_ERROR "${target} links ${current}, a layer above it or beside it")
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
endfunction()

set(PERUMIA_BACK_ENDS perumia_platform_sdl perumia_platform_linux perumia_platform_windows
  perumia_platform_headless perumia_platform_replay perumia_platform_web)
set(PERUMIA_ABOVE_SERVICES perumia_app perumia_game perumia_shell perumia_headless_runner ${PERUMIA_BACK_ENDS})
# The software device calls nothing at all, nor do the generated tables (the text encoding's,
# the icon's); the file opener only the C library and the system (on Windows through the
# UTF-16 conversions, which call nothing else); the WAV writer only opens its file.
set(PERUMIA_LEAVES perumia_device perumia_shift_jis perumia_icon)
if(TARGET perumia_utf16)
  list(APPEND PERUMIA_LEAVES perumia_utf16)
  get_target_property(file_links perumia_file LINK_LIBRARIES)
  if(NOT file_links STREQUAL "perumia_utf16")
    message(FATAL_ERROR "perumia_file links ${file_links}: it must depend on perumia_utf16 alone")
  endif()
else()
  list(APPEND PERUMIA_LEAVES perumia_file)
endif()
foreach(leaf ${PERUMIA_LEAVES})
  get_target_property(leaf_links ${leaf} LINK_LIBRARIES)
  if(leaf_links)
    message(FATAL_ERROR "${leaf} links ${leaf_links}: it must depend on nothing")
  endif()
endforeach()
get_target_property(wav_links perumia_wav_writer LINK_LIBRARIES)
if(NOT wav_links STREQUAL "perumia_file")
  message(FATAL_ERROR "perumia_wav_writer links ${wav_links}: it must depend on perumia_file alone")
endif()
# The mixer calls the rate converter and nothing else.
get_target_property(mixer_links perumia_mixer LINK_LIBRARIES)
if(NOT mixer_links STREQUAL "PkgConfig::SAMPLERATE")
  message(FATAL_ERROR "perumia_mixer links ${mixer_links}: it must depend on libsamplerate alone")
endif()
perumia_check_layer(perumia_platform perumia_graphics perumia_sound perumia_input perumia_random
                    ${PERUMIA_ABOVE_SERVICES})
foreach(service perumia_graphics perumia_sound perumia_input perumia_random)
  perumia_check_layer(${service} ${PERUMIA_ABOVE_SERVICES})
endforeach()
perumia_check_layer(perumia_app perumia_game perumia_shell perumia_headless_runner ${PERUMIA_BACK_ENDS})
perumia_check_layer(perumia_game perumia_shell perumia_headless_runner ${PERUMIA_BACK_ENDS})
# What the programs share links no machine's back end (replaying wraps any of them); each
# program links its own and no other's.
perumia_check_layer(perumia_shell perumia_headless_runner perumia_platform_sdl perumia_platform_headless
                    perumia_platform_web)
perumia_check_layer(perumia-headless perumia_platform_sdl perumia_platform_web)
# SDL2 is the window's back end's alone: what every program shares, and the headless runner,
# never link it.
perumia_check_layer(perumia_shell PkgConfig::SDL2)
perumia_check_layer(perumia-headless PkgConfig::SDL2)
if(EMSCRIPTEN)
  perumia_check_layer(perumia perumia_headless_runner perumia_platform_headless perumia_platform_sdl)
else()
  perumia_check_layer(perumia perumia_headless_runner perumia_platform_headless perumia_platform_web)
endif()
