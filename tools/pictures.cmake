# plscreen: turns recorded door output into the screen it draws, for
# tools/render_pictures.sh.
add_executable(plscreen ${CMAKE_SOURCE_DIR}/tools/plscreen.cpp)
target_link_libraries(plscreen PRIVATE pl_doorkit)
set_target_properties(plscreen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
