#!/bin/bash
# Installs what is needed, builds, prepares an empty archive on the embedded engine if there is
# none, and starts Carnovelta. Extra arguments go to the program.
source "$(dirname "${BASH_SOURCE[0]}")/comune.sh"

installa_pacchetti $PACCHETTI_AVVIO
compila

cd "$BUILD"
if [ ! -f Opzioni.INI ]; then
  # an empty SERVER opens the archive in-process, with no server to start
  printf '[DATABASE]\nSERVER=\n' > Opzioni.INI
fi
if [ ! -f Archivio.GDB ]; then
  ./carnovelta --cartella "$BUILD" --crea-archivio
fi
# the build folder is the program's folder here; an installed program uses ~/.local/share/carnovelta
exec ./carnovelta --cartella "$BUILD" "$@"
