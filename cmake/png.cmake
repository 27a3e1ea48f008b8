include(require)
perumia_require(LIBPNG libpng libpng-dev)
