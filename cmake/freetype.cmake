include(require)
perumia_require(FREETYPE freetype2 libfreetype-dev)
perumia_require(FONTCONFIG fontconfig libfontconfig-dev)
