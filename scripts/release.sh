#!/usr/bin/env bash
# Builds every release file of kalvoro into one folder:
#
#   kalvoro-<version>-linux-x86_64.tar.gz   static program, manual page, read-me
#   kalvoro-<version>-linux-aarch64.tar.gz  the same for ARM64 Linux
#   kalvoro_<version>_amd64.deb             Debian package (the static program)
#   kalvoro_<version>_arm64.deb             the same for ARM64
#   kalvoro-<version>-win64.zip             the Windows program, read-me, manual
#   SHA256SUMS                              the checksums of the five
#
#   scripts/release.sh [OUT_DIR]            (default: release)
#
# The version is the project's version in CMakeLists.txt. The files are the
# same bytes whenever and wherever they are built from the same commit: every
# time stamp is the last commit's date (SOURCE_DATE_EPOCH, which CPack and
# dpkg honour), no path of the build machine reaches a binary
# (KALVORO_REPRODUCIBLE), archives list their entries in a fixed order with
# owner root and fixed modes, and the locale, time zone and umask are fixed.
# Each program is built in OUT_DIR/build-<system>, nothing else of the tree
# is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="$(realpath -m "${1:-release}")"
scripts/setup.sh

export LC_ALL=C TZ=UTC
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)"
fi
export SOURCE_DATE_EPOCH
jobs="$(nproc)"

rm -rf "$out/files"
mkdir -p "$out/files"

# configure NAME [cmake arguments]: a release build of the program alone.
build() {
  local name="$1"
  shift
  local dir="$out/build-$name"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALVORO_REPRODUCIBLE=ON \
    -DKALVORO_BENCHMARKS=OFF -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" "$@" >"$out/$name.log"
  cmake --build "$dir" -j "$jobs" --target kalvoro >>"$out/$name.log"
}

# pack NAME GENERATOR: CPack's package of that build, into the release folder.
pack() {
  local dir="$out/build-$1"
  rm -rf "$dir/package"
  cpack --config "$dir/CPackConfig.cmake" -G "$2" -B "$dir/package" >>"$out/$1.log"
  find "$dir/package" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.deb' -o -name '*.zip' \) \
    -exec cp {} "$out/files/" \;
}

echo "release: Linux x86_64"
build linux-x86_64 -DKALVORO_STATIC=ON
pack linux-x86_64 TGZ
pack linux-x86_64 DEB

echo "release: Linux aarch64"
build linux-aarch64 -DKALVORO_STATIC=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake"
pack linux-aarch64 TGZ
pack linux-aarch64 DEB

echo "release: Windows"
build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
cmake --build "$out/build-win64" -j "$jobs" --target kalvoro_windows_docs >>"$out/win64.log"
pack win64 ZIP

(cd "$out/files" && sha256sum -- *.tar.gz *.deb *.zip >SHA256SUMS)
echo "release: $out/files"
cat "$out/files/SHA256SUMS"
