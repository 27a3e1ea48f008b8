# What a Windows player unpacks and double-clicks: perumia-windows.zip in the build folder, one
# folder perumia/ with the game (perumia.exe), its headless runner, README.txt,
# THIRD-PARTY-NOTICES.txt and data/ beside them, the face packed in data/fonts/ with its
# licence (Windows has no fontconfig, and Wine no useful face). The menu icons stay out, as in the Linux install: the game carries its icon inside.
set(PERUMIA_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/perumia-windows.zip)
set(PERUMIA_FACE_LICENCE /usr/share/doc/fonts-dejavu-core/copyright)
if(NOT EXISTS ${PERUMIA_FACE_LICENCE})
  message(FATAL_ERROR "the zip carries the face's licence, ${PERUMIA_FACE_LICENCE}: install fonts-dejavu-core")
endif()
# Beside the programs: the player's README.txt, and the notices of the libraries the programs
# link, made from their links (scripts/notices.sh).
include(windows_readme)
set(PERUMIA_WINDOWS_NOTICES ${CMAKE_BINARY_DIR}/generated/THIRD-PARTY-NOTICES.txt)
perumia_notices(windows ${PERUMIA_WINDOWS_NOTICES} perumia perumia-headless)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
get_property(zip_data GLOBAL PROPERTY PERUMIA_DATA_FILES)
add_custom_command(
  OUTPUT ${PERUMIA_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_stage}/perumia
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:perumia> $<TARGET_FILE:perumia-headless> ${zip_stage}/perumia
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PERUMIA_OUTPUT_DIR}/data ${zip_stage}/perumia/data
  COMMAND ${CMAKE_COMMAND} -E rm ${zip_stage}/perumia/data/perumia.png ${zip_stage}/perumia/data/perumia.svg
  COMMAND ${CMAKE_COMMAND} -E copy ${PERUMIA_FACE_LICENCE} ${zip_stage}/perumia/data/fonts/DejaVuSansMono-licence.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PERUMIA_WINDOWS_README} ${PERUMIA_WINDOWS_NOTICES} ${zip_stage}/perumia
  # The release's date on every file, not the build's.
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage}
          ${CMAKE_COMMAND} -E tar cf ${PERUMIA_WINDOWS_ZIP} --format=zip --mtime=${PERUMIA_RELEASE_DATE} perumia
  DEPENDS perumia perumia-headless ${zip_data} ${PERUMIA_FACE_LICENCE} ${PERUMIA_WINDOWS_README}
          ${PERUMIA_WINDOWS_NOTICES}
  COMMENT "Packing perumia-windows.zip"
  VERBATIM)
add_custom_target(perumia_windows_zip ALL DEPENDS ${PERUMIA_WINDOWS_ZIP})
