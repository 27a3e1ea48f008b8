# perumia_link_record(TARGET...): each program's linker records what went into it (every archive
# member and object file it took) in TARGET.link in the program's build folder, where it links
# and where the record's relative paths start. scripts/notices.sh writes the notices of the
# libraries in a program from it, and the tests hold the notices to it.
function(perumia_link_record)
  foreach(target IN LISTS ARGN)
    get_target_property(dir ${target} BINARY_DIR)
    set(record ${dir}/${target}.link)
    if(EMSCRIPTEN)
      # Emscripten passes no -Map on to its linker: its trace, from standard output.
      target_link_options(${target} PRIVATE -Wl,--trace)
      set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "sh ${CMAKE_SOURCE_DIR}/cmake/record_link.sh ${record}")
    else()
      target_link_options(${target} PRIVATE "LINKER:-Map=${record}")
    endif()
    set_property(TARGET ${target} PROPERTY PERUMIA_LINK_RECORD ${record})
  endforeach()
endfunction()

# perumia_notices(KIND NOTICES TARGET...): NOTICES, the notices of every library the TARGETs
# link (scripts/notices.sh KIND: web or windows), written anew after each of their links.
function(perumia_notices kind notices)
  set(records "")
  foreach(target IN LISTS ARGN)
    get_target_property(record ${target} PERUMIA_LINK_RECORD)
    list(APPEND records ${record})
  endforeach()
  get_filename_component(name ${notices} NAME)
  add_custom_command(
    OUTPUT ${notices}
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/notices.sh ${CMAKE_BINARY_DIR} ${kind} ${notices} ${records}
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/scripts/notices.sh ${CMAKE_SOURCE_DIR}/debian/copyright
    COMMENT "Writing ${name}"
    VERBATIM)
endfunction()
