#!/usr/bin/env bash
# Builds every release file of kalvoro into one folder:
#
#   kalvoro-<version>-linux-x86_64.tar.gz   static program, manual page, read-me
#   kalvoro-<version>-linux-aarch64.tar.gz  the same for ARM64 Linux
#   kalvoro_<version>_amd64.deb             Debian package (the static program)
#   kalvoro_<version>_arm64.deb             the same for ARM64
#   kalvoro-<version>-win64.zip             the Windows program, read-me, manual
#   kalvoro-<version>-web.zip               the page for a browser, read-me
#   SHA256SUMS                              the checksums of the six
#
#   scripts/release.sh [OUT_DIR]            (default: release)
#
# The version is the project's version in CMakeLists.txt. The files are the
# same bytes whenever, wherever and by whomever they are built from the same
# commit: every time stamp is the last commit's date (SOURCE_DATE_EPOCH, which
# CPack's Debian packages and mingw-w64's linker honour too), no path of the
# build machine reaches a binary (KALVORO_REPRODUCIBLE), archives list their
# entries in a fixed order with owner root (or none) and fixed modes, and the
# locale, time zone and umask are fixed. The content of each archive is what
# the build's install component holds (cmake/linux_package.cmake,
# cmake/windows_package.cmake).
# Each program is built in OUT_DIR/build-<system>, nothing else of the tree
# is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="$(realpath -m "${1:-release}")"
scripts/setup.sh all

export LC_ALL=C TZ=UTC
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  # Also for a builder who does not own the checkout.
  SOURCE_DATE_EPOCH="$(git -c safe.directory="$root" -C "$root" log -1 --format=%ct)" ||
    { echo "release: no commit to date the files by; set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
jobs="$(nproc)"

rm -rf "$out/files"
mkdir -p "$out/files"

# build NAME [cmake arguments]: a release build of the program alone.
build() {
  local name="$1"
  shift
  local dir="$out/build-$name"
  # -O2 as every tested build (and clear of GCC 12's false -Wrestrict at -O3).
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKALVORO_REPRODUCIBLE=ON \
    -DKALVORO_BENCHMARKS=OFF -DKALVORO_WERROR="${KALVORO_WERROR:-OFF}" "$@" >"$out/$name.log"
  cmake --build "$dir" -j "$jobs" --target kalvoro >>"$out/$name.log"
}

# deb NAME: CPack's Debian package of that build (CPack gives its entries
# owner root and takes their times from SOURCE_DATE_EPOCH).
deb() {
  local dir="$out/build-$1"
  rm -rf "$dir/package"
  cpack --config "$dir/CPackConfig.cmake" -G DEB -B "$dir/package" >>"$out/$1.log"
  cp "$dir/package/"*.deb "$out/files/"
}

# stage NAME COMPONENT TOP: that build's component, stripped, installed into
# the folder TOP of a fresh staging folder, with fixed modes and times;
# prints the staging folder.
stage() {
  local dir="$out/build-$1" staging="$out/build-$1/stage"
  rm -rf "$staging"
  cmake --install "$dir" --component "$2" --prefix "$staging/$3" --strip >>"$out/$1.log"
  find "$staging/$3" -type d -exec chmod 755 {} +
  find "$staging/$3" -type f -exec chmod 644 {} +
  find "$staging/$3" -type f \( -name kalvoro -o -name kalvoro.exe \) -exec chmod 755 {} +
  find "$staging/$3" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  echo "$staging"
}

# tarball NAME TOP: TOP.tar.gz of the build's tarball component: entries
# sorted by name, owner and group 0, no time or name in the gzip header.
tarball() {
  local staging
  staging="$(stage "$1" linux_tarball "$2")"
  tar -C "$staging" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$2" | gzip -9 -n >"$out/files/$2.tar.gz"
}

# winzip NAME TOP [COMPONENT]: TOP.zip of the build's zip component (the
# Windows build's unless named): entries in name order, no directory entries
# and no extra fields (no owner, no second time stamp), times as in UTC.
winzip() {
  local staging
  staging="$(stage "$1" "${3:-windows_zip}" "$2")"
  rm -f "$out/files/$2.zip"
  (cd "$staging" && find "$2" -type f | LC_ALL=C sort | zip -X -D -q -9 "$out/files/$2.zip" -@)
}

version="$(sed -n 's/^project(kalvoro VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")"

echo "release: Linux x86_64"
build linux-x86_64 -DKALVORO_STATIC=ON
tarball linux-x86_64 "kalvoro-$version-linux-x86_64"
deb linux-x86_64

echo "release: Linux aarch64"
build linux-aarch64 -DKALVORO_STATIC=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake"
tarball linux-aarch64 "kalvoro-$version-linux-aarch64"
deb linux-aarch64

echo "release: Windows"
build win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
cmake --build "$out/build-win64" -j "$jobs" --target kalvoro_windows_docs >>"$out/win64.log"
winzip win64 "kalvoro-$version-win64"

echo "release: the web page"
# The page's bundler, from the lock file.
(cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
# Debian's emcc finds its node modules (acorn, for the optimiser) only here;
# the toolchain file is the one emcmake gives cmake.
export NODE_PATH=/usr/share/nodejs
build web -DCMAKE_TOOLCHAIN_FILE="$(dirname "$(readlink -f "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake"
cmake --build "$out/build-web" -j "$jobs" --target kalvoro_page >>"$out/web.log"
winzip web "kalvoro-$version-web" web_zip

(cd "$out/files" && sha256sum -- *.tar.gz *.deb *.zip >SHA256SUMS)
echo "release: $out/files"
cat "$out/files/SHA256SUMS"
