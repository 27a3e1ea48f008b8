# perumia_require(PREFIX "MODULE..." "DEBIAN-PACKAGE..."): finds the pkg-config modules as the
# imported target PkgConfig::PREFIX, or stops the configuration naming what is missing and the
# Debian packages that bring it.
include_guard(GLOBAL)
find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found: install pkg-config (scripts/setup.sh does)")
endif()

macro(perumia_require prefix modules packages)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${modules})
  if(NOT ${prefix}_FOUND)
    string(REPLACE ";" ", " _perumia_missing "${modules}")
    message(FATAL_ERROR "${_perumia_missing} not found by pkg-config: install ${packages} (scripts/setup.sh does)")
  endif()
endmacro()
