# The WebAssembly build has no SDL2: the browser's own APIs stand behind the platform seam there.
if(EMSCRIPTEN)
  return()
endif()
include(require)
perumia_require(SDL2 sdl2 libsdl2-dev)
