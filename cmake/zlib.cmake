find_package(PkgConfig REQUIRED)
# The checksum of replay files.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
