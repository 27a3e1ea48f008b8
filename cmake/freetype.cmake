include(require)
perumia_require(FREETYPE freetype2 libfreetype-dev)
# No fontconfig in the browser or on Windows: the game's face is packed with the data at build
# time.
if(NOT EMSCRIPTEN AND NOT WIN32)
  perumia_require(FONTCONFIG fontconfig libfontconfig-dev)
endif()
