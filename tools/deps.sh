# Sourced by ./play and ./test: installs every Debian package the build,
# the game and the tests need, and nothing when all are present.
GORVANE_PACKAGES=(
  cmake g++ ninja-build pkg-config ccache
  libbullet-dev librecast-dev libsdl2-dev libepoxy-dev libopenal-dev
  nlohmann-json3-dev libglm-dev libstb-dev libsqlite3-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev file
  xvfb xauth libgl1-mesa-dri libegl1-mesa-dev xdotool imagemagick
  clang-14 libclang-rt-14-dev
  xdg-utils
)

gorvane_ensure_packages() {
  local missing=() p
  for p in "${GORVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
      return 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

gorvane_jobs() { nproc 2>/dev/null || echo 2; }

# gorvane_build PRESET: configure (once) and build with all cores.
gorvane_build() {
  local preset=$1
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  cmake --build --preset "$preset" -j "$(gorvane_jobs)"
}
