# libFuzzer targets (clang only): fuzz/<name>_fuzz.cc becomes the executable
# fuzz_<name>. Every library of the tree is built with coverage and the
# address and undefined-behaviour sanitizers, so the fuzzers see into it.
# KALVORO_FUZZ_SANITIZERS=OFF leaves the sanitizers out: the plain fuzzing
# build, several times faster, for long runs that go deep.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KALVORO_FUZZ needs clang (configure with CXX=clang++)")
endif()

option(KALVORO_FUZZ_SANITIZERS "Build the fuzz targets with ASan and UBSan" ON)
if(KALVORO_FUZZ_SANITIZERS)
  set(kalvoro_fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
else()
  set(kalvoro_fuzz_sanitizers -fno-omit-frame-pointer)
endif()
get_property(kalvoro_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(t ${kalvoro_targets})
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
    target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link ${kalvoro_fuzz_sanitizers})
    target_link_options(${t} PRIVATE ${kalvoro_fuzz_sanitizers})
  endif()
endforeach()

file(GLOB kalvoro_fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cc)
foreach(f ${kalvoro_fuzzers})
  get_filename_component(n ${f} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" n ${n})
  add_executable(fuzz_${n} ${f} ${CMAKE_SOURCE_DIR}/tests/support/fake_terminal.cc)
  target_include_directories(fuzz_${n} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${n} PRIVATE kalvoro_app)
  target_compile_options(fuzz_${n} PRIVATE -fsanitize=fuzzer ${kalvoro_fuzz_sanitizers})
  target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer ${kalvoro_fuzz_sanitizers})
endforeach()
