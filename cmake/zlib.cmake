include(require)
# The checksum of replay files.
perumia_require(ZLIB zlib zlib1g-dev)
