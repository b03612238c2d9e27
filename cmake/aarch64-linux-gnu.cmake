# Cross-building for ARM64 Linux with Debian's g++-aarch64-linux-gnu. The
# programs built here run on this machine under qemu-user (Debian's
# qemu-user), with the ARM64 system libraries of the cross toolchain as their
# root; ctest and the test discovery start the test programs that way.
#
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KALVORO_CROSS_PREFIX aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KALVORO_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${KALVORO_CROSS_PREFIX}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${KALVORO_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KALVORO_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(KALVORO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KALVORO_QEMU} -L /usr/${KALVORO_CROSS_PREFIX})
endif()
