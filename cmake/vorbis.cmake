find_package(PkgConfig REQUIRED)
# The sound bank reads with libvorbisfile and sets each link's decoder up with libvorbis itself;
# the data generator and the tests encode with libvorbisenc.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis ogg)
