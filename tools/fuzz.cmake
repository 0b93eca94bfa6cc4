# libFuzzer targets, one per tests/fuzz/fuzz_<what>.cpp, built only with clang
# and -DPOLLARK_FUZZ=ON (tools/fuzz.sh does both in build-fuzz). The
# libraries are then instrumented for coverage and built with ASan and UBSan,
# so everything linked in that build directory carries the sanitizers.
option(POLLARK_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(POLLARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "POLLARK_FUZZ needs clang; no fuzz targets are built")
  else()
    set(POLLARK_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    foreach(lib pl_host pl_common pl_data pl_doorkit pl_door pl_setup)
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link ${POLLARK_FUZZ_SANITIZERS}
                             -fno-omit-frame-pointer)
      target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
    endforeach()

    file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
    set(POLLARK_FUZZ_TARGETS "")
    foreach(src ${FUZZ_SOURCES})
      get_filename_component(name ${src} NAME_WE)
      add_executable(${name} ${src})
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${POLLARK_FUZZ_SANITIZERS}
                             -fno-omit-frame-pointer)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer ${POLLARK_FUZZ_SANITIZERS})
      target_link_libraries(${name} PRIVATE pl_door pl_setup)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      list(APPEND POLLARK_FUZZ_TARGETS ${name})
    endforeach()
    add_custom_target(fuzz_targets DEPENDS ${POLLARK_FUZZ_TARGETS})
  endif()
endif()
