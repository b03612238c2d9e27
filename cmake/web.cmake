# The web build (Debian's emscripten, scripts/build_web.sh): the program as
# a WebAssembly module (kalvoro.wasm) and its script (kalvoro.js), which the
# page runs in a worker and node runs for the tests, and the page itself
# (kalvoro.html), which holds them and everything else it needs; the unit
# tests that concern the web build run under node.
#
# Only the host's waits suspend the program: the wait for a key, the read of
# the game file's next slices, the count's answer from the peer and, when
# the listings go into a folder the user picked, the listing file's calls.
# The page holds the program built twice, once for each way of suspending
# it: by JS promise integration (KALVORO_WEB_SUSPEND=jspi: the host's
# waiting calls return a promise, the
# browser keeps the program's stack meanwhile; quicker, with WebAssembly's
# own exceptions) where the browser has it, else by Asyncify (the module
# unwinds and rewinds its stack itself). This tree builds the Asyncify one,
# the page, the tests; the other is built by the same sources in jspi/.
# Threads stay off: without cross-origin isolation a page has none to give,
# and startThread's failure makes the run send its count to the host's peer
# instance (platform/peer.h), or count on its own thread without one.
set(kalvoro_web_dir ${CMAKE_SOURCE_DIR}/src/platform/web)
set(kalvoro_web_waits kalvoroHostReadKeys,kalvoroHostRead,kalvoroHostCreate,kalvoroHostWrite,kalvoroHostCloseListing,kalvoroHostPeerFinish)
# What links against the platform layer: the host's calls and their waits.
# (An option given twice, as --post-js is, is kept whole by SHELL:; CMake
# would otherwise drop the second as a duplicate.)
set(kalvoro_web_host_link --js-library ${kalvoro_web_dir}/web_host.js
  "SHELL:--post-js ${kalvoro_web_dir}/host_calls.js"
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sEXIT_RUNTIME=1)
if(NOT KALVORO_WEB_SUSPEND STREQUAL "jspi")
  list(APPEND kalvoro_web_host_link -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    "-sASYNCIFY_IMPORTS=[${kalvoro_web_waits}]")
endif()
set(kalvoro_web_link ${kalvoro_web_host_link}
  "SHELL:--post-js ${kalvoro_web_dir}/peer_job.js"
  -sMODULARIZE=1 -sEXPORT_NAME=createKalvoro -sINVOKE_RUN=0
  -sENVIRONMENT=worker,node -sDYNAMIC_EXECUTION=0 -sFILESYSTEM=0 -sINITIAL_MEMORY=16MB
  "-sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_kalvoroWebKeyBytes,_kalvoroWebClickBytes,_kalvoroWebGlyph,_kalvoroPeerOpen,_kalvoroPeerTake,_kalvoroPeerFinish,_kalvoroPeerAnswer,_kalvoroPeerClose]"
  "-sEXPORTED_RUNTIME_METHODS=[callMain,HEAPU8]")
target_link_options(kalvoro PRIVATE ${kalvoro_web_link})
# The peer's entry (platform/peer.h), beside main.
target_sources(kalvoro PRIVATE ${CMAKE_SOURCE_DIR}/src/app/peer_main.cc)
set_target_properties(kalvoro PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${kalvoro_web_dir}/web_host.js;${kalvoro_web_dir}/host_calls.js;${kalvoro_web_dir}/peer_job.js")
if(KALVORO_WEB_SUSPEND STREQUAL "jspi")
  return()
endif()

# The promise-integration build, from the same sources in a tree of its own
# (its objects are compiled for other exceptions), built with this one.
include(ExternalProject)
set(kalvoro_jspi_dir ${CMAKE_BINARY_DIR}/jspi)
ExternalProject_Add(kalvoro_jspi
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${kalvoro_jspi_dir}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
             -DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE} -DKALVORO_WEB_SUSPEND=jspi
             -DKALVORO_BENCHMARKS=OFF -DKALVORO_WERROR=${KALVORO_WERROR}
             -DKALVORO_REPRODUCIBLE=${KALVORO_REPRODUCIBLE}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${kalvoro_jspi_dir} --target kalvoro
  BUILD_BYPRODUCTS ${kalvoro_jspi_dir}/kalvoro.js ${kalvoro_jspi_dir}/kalvoro.wasm
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

# The page: its template with its scripts bundled and both builds of the
# program inlined; and the test build of the page, which the tests drive.
file(GLOB kalvoro_web_modules CONFIGURE_DEPENDS ${kalvoro_web_dir}/*.mjs)
set(kalvoro_page ${CMAKE_BINARY_DIR}/kalvoro.html)
set(kalvoro_test_page ${CMAKE_BINARY_DIR}/kalvoro-test.html)
set(kalvoro_page_inputs $<TARGET_FILE:kalvoro> ${CMAKE_BINARY_DIR}/kalvoro.wasm
  ${kalvoro_jspi_dir}/kalvoro.js ${kalvoro_jspi_dir}/kalvoro.wasm ${kalvoro_web_waits} ${PROJECT_VERSION})
add_custom_command(OUTPUT ${kalvoro_page} ${kalvoro_test_page}
  COMMAND node ${kalvoro_web_dir}/make_page.mjs ${kalvoro_page_inputs} ${kalvoro_page}
  COMMAND node ${kalvoro_web_dir}/make_page.mjs --test ${kalvoro_page_inputs} ${kalvoro_test_page}
  DEPENDS kalvoro kalvoro_jspi ${kalvoro_jspi_dir}/kalvoro.js ${kalvoro_jspi_dir}/kalvoro.wasm
          ${kalvoro_web_dir}/page.html ${kalvoro_web_modules}
  COMMENT "Making the page kalvoro.html and its test build"
  VERBATIM)
add_custom_target(kalvoro_page ALL DEPENDS ${kalvoro_page} ${kalvoro_test_page})

# The release zip's content (scripts/release.sh): the page and its read-me.
configure_file(${CMAKE_SOURCE_DIR}/docs/README-web.txt ${CMAKE_BINARY_DIR}/README-web.txt @ONLY)
install(FILES ${kalvoro_page} ${CMAKE_BINARY_DIR}/README-web.txt DESTINATION . COMPONENT web_zip EXCLUDE_FROM_ALL)

# Unit tests under node (GoogleTest as a cross build has it): those that
# touch what differs on the web, the line scanners (the SIMD one among
# them), the line reader and the tag rules, the screen's rows.
add_executable(web_unit_tests
  ${CMAKE_SOURCE_DIR}/src/intake/line_scan_test.cc
  ${CMAKE_SOURCE_DIR}/src/intake/crlf_line_reader_test.cc
  ${CMAKE_SOURCE_DIR}/src/intake/tag_rules_test.cc
  ${CMAKE_SOURCE_DIR}/src/platform/screen_row_sync_test.cc
  ${CMAKE_SOURCE_DIR}/src/platform/screen_grid_test.cc
  ${CMAKE_SOURCE_DIR}/src/platform/wildcard_match_test.cc
  ${CMAKE_SOURCE_DIR}/tests/support/fake_terminal.cc)
target_include_directories(web_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR})
target_link_libraries(web_unit_tests PRIVATE kalvoro_intake GTest::gtest GTest::gtest_main)
target_link_options(web_unit_tests PRIVATE ${kalvoro_web_host_link} -sENVIRONMENT=node)
set_target_properties(web_unit_tests PROPERTIES
  LINK_DEPENDS "${kalvoro_web_dir}/web_host.js;${kalvoro_web_dir}/host_calls.js")
add_test(NAME web_unit_tests COMMAND node --no-experimental-fetch $<TARGET_FILE:web_unit_tests>)
