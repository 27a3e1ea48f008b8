# libsamplerate: converts a sound whose rate is not the mixer's, once, when it is loaded.
include(require)
perumia_require(SAMPLERATE samplerate libsamplerate0-dev)
