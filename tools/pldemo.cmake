# pldemo: prepares the demo node that tools/demo.sh runs the door on.
add_executable(pldemo ${CMAKE_SOURCE_DIR}/tools/pldemo.cpp)
target_link_libraries(pldemo PRIVATE pl_data)
