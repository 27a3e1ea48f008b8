include(require)
perumia_require(SDL2 sdl2 libsdl2-dev)
