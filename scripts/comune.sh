# Shared by avvia.sh and prova.sh: Debian packages and the Release build. Sourced, not run.
set -euo pipefail

RADICE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$RADICE/build"
# to build and run the program: the client library and the embedded engine, no server
PACCHETTI_AVVIO="cmake make g++ qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  firebird3.0-server-core firebird3.0-common firebird3.0-utils firebird-dev libfbclient2
  fonts-liberation qt6-translations-l10n adwaita-icon-theme pkg-config zlib1g-dev libzip-dev"
# and to test it: a local server as well, a virtual screen, PDF tools
PACCHETTI_PROVE="firebird3.0-server xvfb xauth poppler-utils python3 python3-openpyxl"

come_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installa_pacchetti() { # the packages named
  local mancanti=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti="$mancanti $p"
  done
  if [ -n "$mancanti" ]; then
    echo "Installazione dei pacchetti:$mancanti"
    come_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    come_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $mancanti
  fi
}

compila() {
  cmake -S "$RADICE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j"$(nproc)"
}
