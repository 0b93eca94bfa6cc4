# PLSETUP.HLP: compiled from the readable help source at build time and put
# beside the binaries, where the setup finds it.
add_executable(help_compiler ${CMAKE_SOURCE_DIR}/tools/help_compiler.cpp)
target_link_libraries(help_compiler PRIVATE pl_common)
set_target_properties(help_compiler PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(PLSETUP_HELP_SOURCE ${CMAKE_SOURCE_DIR}/setup/plsetup_help.txt)
set(PLSETUP_HELP_FILE ${CMAKE_BINARY_DIR}/bin/PLSETUP.HLP)
add_custom_command(
  OUTPUT ${PLSETUP_HELP_FILE}
  COMMAND help_compiler ${PLSETUP_HELP_SOURCE} ${PLSETUP_HELP_FILE}
          --require MAIN,GENOPT,COLORS,BOOTHS,EDITTOPIC,ANSWERS,RESULTS,PACK,MISSING
  DEPENDS help_compiler ${PLSETUP_HELP_SOURCE}
  COMMENT "Compiling the setup's help file PLSETUP.HLP"
  VERBATIM)
add_custom_target(plsetup_help ALL DEPENDS ${PLSETUP_HELP_FILE})
add_dependencies(plsetup plsetup_help)
