# What `cmake --install` puts where, under the prefix. By default the game, its headless runner
# and data/ share one program folder and the commands are links in bin. A distribution moves the
# pieces where its policy wants them (Debian: games, lib/games/perumia, share/games/perumia); the
# program folder then holds a link data -> the data folder, because the game looks for data/
# beside its real executable and nowhere else.
set(PERUMIA_INSTALL_COMMANDDIR bin CACHE STRING "Folder of the commands, under the prefix")
set(PERUMIA_INSTALL_PROGRAMDIR lib/perumia CACHE STRING "Folder of the real executables, under the prefix")
set(PERUMIA_INSTALL_DATADIR lib/perumia/data CACHE STRING "Folder of the game's data, under the prefix")

# A symbolic link dir/name -> target, made at install time under the chosen prefix.
function(perumia_install_link dir name target)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${name}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
  ")
endfunction()

# Relative links, so that the tree works wherever it is unpacked.
function(perumia_relative out from to)
  file(RELATIVE_PATH path "/${from}" "/${to}")
  set(${out} ${path} PARENT_SCOPE)
endfunction()

install(TARGETS perumia perumia-headless DESTINATION ${PERUMIA_INSTALL_PROGRAMDIR})
foreach(program perumia perumia-headless)
  perumia_relative(target ${PERUMIA_INSTALL_COMMANDDIR} ${PERUMIA_INSTALL_PROGRAMDIR}/${program})
  perumia_install_link(${PERUMIA_INSTALL_COMMANDDIR} ${program} ${target})
endforeach()

# The icons are for menus only: the game carries its window icon inside.
install(DIRECTORY ${PERUMIA_OUTPUT_DIR}/data/ DESTINATION ${PERUMIA_INSTALL_DATADIR}
        PATTERN perumia.png EXCLUDE PATTERN perumia.svg EXCLUDE)
if(NOT PERUMIA_INSTALL_DATADIR STREQUAL "${PERUMIA_INSTALL_PROGRAMDIR}/data")
  perumia_relative(target ${PERUMIA_INSTALL_PROGRAMDIR} ${PERUMIA_INSTALL_DATADIR})
  perumia_install_link(${PERUMIA_INSTALL_PROGRAMDIR} data ${target})
endif()

# The desktop entry names the command in the prefix chosen at install time.
install(CODE "
  set(entry_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/perumia.desktop\")
  message(STATUS \"Installing: \${entry_file}\")
  file(READ \"${CMAKE_SOURCE_DIR}/shell/desktop/perumia.desktop.in\" entry)
  string(REPLACE \"%COMMAND%\" \"\${CMAKE_INSTALL_PREFIX}/${PERUMIA_INSTALL_COMMANDDIR}/perumia\" entry \"\${entry}\")
  file(WRITE \"\${entry_file}\" \"\${entry}\")
")
install(FILES ${PERUMIA_OUTPUT_DIR}/data/perumia.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES ${PERUMIA_OUTPUT_DIR}/data/perumia.svg DESTINATION share/icons/hicolor/scalable/apps)

# The software-centre entry and the manual page carry the project's version.
configure_file(${CMAKE_SOURCE_DIR}/shell/desktop/perumia.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/generated/perumia.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/perumia.metainfo.xml DESTINATION share/metainfo)
set(PERUMIA_FULL_PROGRAMDIR ${CMAKE_INSTALL_PREFIX}/${PERUMIA_INSTALL_PROGRAMDIR})
set(PERUMIA_FULL_DATADIR ${CMAKE_INSTALL_PREFIX}/${PERUMIA_INSTALL_DATADIR})
# Its keys are the README's (docs/keys.txt).
include(keys)
perumia_keys(man PERUMIA_KEYS_MAN)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PERUMIA_KEYS_FILE})
configure_file(${CMAKE_SOURCE_DIR}/docs/perumia.6.in ${CMAKE_BINARY_DIR}/generated/perumia.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/perumia.6 DESTINATION share/man/man6)
perumia_install_link(share/man/man6 perumia-headless.6 perumia.6)
