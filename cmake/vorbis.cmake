include(require)
# The sound bank reads with libvorbisfile and sets each link's decoder up with libvorbis itself;
# the data generator and the tests encode with libvorbisenc.
perumia_require(VORBISFILE vorbisfile libvorbis-dev)
perumia_require(VORBISENC vorbisenc libvorbis-dev)
perumia_require(VORBIS "vorbis;ogg" "libvorbis-dev libogg-dev")
