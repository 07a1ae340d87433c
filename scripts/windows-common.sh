# Shared by scripts/windows and scripts/test-windows: the mingw-w64 toolchain, libjpeg
# (and for the tests GoogleTest) built for 32-bit Windows from Debian's sources, and the
# Windows build of the project.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WINDOWS_DEPS="$ROOT/build/windows-deps"
TOOLCHAIN="$ROOT/scripts/toolchains/mingw-i686.cmake"

# The toolchain; with "test", wine (32-bit, so the i386 architecture), Xvfb and the rest
# of what the tests under wine need.
ensure_windows_packages() {
    ensure_packages
    ensure_packages "$ROOT/scripts/packages-windows.txt" --no-install-recommends
    [ "${1:-}" = test ] || return 0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "wine32 needs the i386 architecture. Run:"
            echo "  sudo dpkg --add-architecture i386 && sudo apt-get update"
            exit 1
        fi
        dpkg --add-architecture i386
        apt-get update >/dev/null
    fi
    ensure_packages "$ROOT/scripts/packages-windows-test.txt" --no-install-recommends
}

# cmake_for_windows SOURCE BUILD [cmake options...]: configures and builds a CMake project
# with the toolchain, installing it into the dependencies' prefix.
cmake_for_windows() {
    local source=$1 build=$2; shift 2
    cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$WINDOWS_DEPS/prefix" "$@" >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
    cmake --install "$build" >/dev/null
}

# libjpeg-turbo of the version the Linux build links, from Debian's source package, and
# with "test" GoogleTest from Debian's googletest sources; each built once.
ensure_windows_dependencies() {
    local version stamp="$WINDOWS_DEPS/prefix/libjpeg-version"
    version=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$version" ]; then
        echo "Building libjpeg-turbo $version for Windows"
        local source; source=$(debian_source libjpeg-turbo "$version" "$WINDOWS_DEPS")
        [ -n "$source" ] || { echo "Cannot fetch the source of libjpeg-turbo $version"; exit 1; }
        cmake_for_windows "$source" "$WINDOWS_DEPS/libjpeg-build" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
            -DWITH_TURBOJPEG=OFF -Wno-dev
        echo "$version" > "$stamp"
    fi
    [ "${1:-}" = test ] || return 0
    stamp="$WINDOWS_DEPS/prefix/googletest-version"
    version="$(dpkg-query -W -f='${Version}' googletest) single-threaded"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$version" ]; then
        echo "Building GoogleTest $version for Windows"
        # Without its thread support, as tests/CMakeLists.txt compiles the tests (the
        # header says why, and fills the gap that leaves in its Windows death tests); given
        # in CXXFLAGS, which a new build folder adds to the toolchain's flags.
        rm -rf "$WINDOWS_DEPS/googletest-build"
        CXXFLAGS="-DGTEST_IS_THREADSAFE=0 -include $ROOT/scripts/toolchains/googletest-single-threaded.h" \
            cmake_for_windows /usr/src/googletest "$WINDOWS_DEPS/googletest-build" -DBUILD_GMOCK=OFF
        echo "$version" > "$stamp"
    fi
}

# build_windows DIR [cmake options...]: the project for Windows in DIR.
build_windows() {
    local dir=$1; shift
    build "$dir" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DKELMIRA_WINDOWS_DEPS="$WINDOWS_DEPS/prefix" \
        -DCMAKE_BUILD_TYPE=Release -DKELMIRA_WERROR=ON "$@"
}
