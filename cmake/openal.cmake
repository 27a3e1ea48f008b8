include(require)
perumia_require(OPENAL openal libopenal-dev)
