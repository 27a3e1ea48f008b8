if(EMSCRIPTEN)
  # Emscripten's own OpenAL, on Web Audio.
  add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
  set_property(TARGET PkgConfig::OPENAL PROPERTY INTERFACE_LINK_LIBRARIES openal)
  return()
endif()
# Windows has no OpenAL Soft to link (Debian has none for MinGW, and Wine ships none): its build
# leaves the sound device out of the platform library until the sound path has one there.
if(WIN32)
  return()
endif()
include(require)
perumia_require(OPENAL openal libopenal-dev)
