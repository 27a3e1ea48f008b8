if(EMSCRIPTEN)
  # Emscripten's own OpenAL, on Web Audio.
  add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
  set_property(TARGET PkgConfig::OPENAL PROPERTY INTERFACE_LINK_LIBRARIES openal)
  return()
endif()
include(require)
perumia_require(OPENAL openal libopenal-dev)
