#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and
# only those that are missing. apt-get update runs only when something must
# be installed. Needs root when anything is missing.
set -uo pipefail

PACKAGES=(
  cmake make g++ clang libclang-rt-14-dev python3 file
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev libgif-dev giflib-tools imagemagick python3-pil fonts-dejavu-core
  g++-mingw-w64-i686 zlib1g-dev libssl-dev libz-mingw-w64-dev osslsigncode openssl
  wine wine32:i386 xvfb xauth xdotool x11-utils xfonts-base
  liblnk-utils python3-pefile python3-yaml icoutils libtomlplusplus-dev
)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! command -v dpkg >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; install the equivalents of: ${PACKAGES[*]}" >&2
  exit 1
fi

missing=()
for p in "${PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
i386=1
dpkg --print-foreign-architectures | grep -qx i386 || i386=0

if [ ${#missing[@]} -eq 0 ] && [ $i386 -eq 1 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi
if [ $i386 -eq 0 ]; then
  echo "install-deps: adding the i386 architecture (wine32 needs it)"
  dpkg --add-architecture i386 || exit 1
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -30 "$log" >&2
  echo "install-deps: apt-get failed" >&2
  exit 1
fi
rm -f "$log"
echo "install-deps: done"
