# Shared by scripts/demo and scripts/test: install missing packages, configure and build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# ensure_packages [LIST [APT-OPTION...]]: the packages of scripts/packages.txt, or of
# another list, installed with the given apt-get options.
ensure_packages() {
    local list=${1:-$ROOT/scripts/packages.txt}
    [ $# -gt 0 ] && shift
    local missing=()
    while read -r package; do
        case "$package" in ''|'#'*) continue ;; esac
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done < "$list"
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        local install=(apt-get -o DPkg::Lock::Timeout=900 install -y "$@" "${missing[@]}")
        DEBIAN_FRONTEND=noninteractive "${install[@]}" >/dev/null ||
            { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive "${install[@]}" >/dev/null; }
    else
        echo "Missing packages. Run:"
        echo "  sudo apt-get install $* ${missing[*]}"
        exit 1
    fi
}

# debian_source PACKAGE VERSION DIR: Debian's source package of that version, unpacked
# into DIR, through a source list of its own, so that the machine's apt configuration
# stays as it is. Prints the folder of the unpacked source.
debian_source() {
    local package=$1 version=$2 dir=$3
    local apt="$dir/apt"
    rm -rf "$dir/source"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/source"
    local codename; codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main" \
        > "$apt/sources.list"
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=- -o "Dir::State::Lists=$apt/lists"
                   -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)")
    apt-get "${options[@]}" update >/dev/null
    (cd "$dir/source" && apt-get "${options[@]}" source "$package=$version" >/dev/null 2>&1)
    find "$dir/source" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
}

# build DIR [cmake options...]: configure once, then build everything.
build() {
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
