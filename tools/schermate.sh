#!/bin/bash
# Screenshots of every window of the program as a user sees it: a virtual screen of the given
# size with a real window manager (openbox), sample data, each window opened from the keyboard.
# Also the order document, written to PDF and turned into PNG, and the statistics' previews.
# Needs: xvfb, openbox, xdotool, imagemagick (import), poppler-utils (pdftoppm).
# Usage: tools/schermate.sh [LARGHEZZAxALTEZZA] [CARTELLA_USCITA]   (default 1280x1024 ./schermate)
set -euo pipefail
DIMENSIONE="${1:-1280x1024}"
USCITA="$(realpath -m "${2:-schermate}")"
RADICE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PROGRAMMA="$RADICE/build/carnovelta"
DATI="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$DATI"' EXIT
mkdir -p "$USCITA"

printf '[DATABASE]\nSERVER=\n' > "$DATI/Opzioni.INI"
"$PROGRAMMA" --cartella "$DATI" --crea-archivio > /dev/null
"$PROGRAMMA" --cartella "$DATI" --dati-esempio 1 > /dev/null
ANNO=$(date +%Y)
QT_QPA_PLATFORM=offscreen "$PROGRAMMA" --cartella "$DATI" --stampa-ordine "$ANNO" 1 \
  --pdf "$DATI/ordine.pdf" > /dev/null
pdftoppm -r 80 -png -singlefile "$DATI/ordine.pdf" "$USCITA/documento_ordine"

SCHERMO=:$((90 + RANDOM % 9))
Xvfb "$SCHERMO" -screen 0 "${DIMENSIONE}x24" -nolisten tcp &
sleep 1
export DISPLAY=$SCHERMO
openbox > /dev/null 2>&1 &
sleep 1
"$PROGRAMMA" --cartella "$DATI" > "$DATI/programma.log" 2>&1 &
sleep 7

foto() { sleep "${2:-2}"; import -window root "$USCITA/${1}_${DIMENSIONE}.png"; }
voce() { # menu (Alt+letter), position in it (the first is highlighted on opening), picture
  xdotool key "alt+$1"; sleep 0.4
  for _ in $(seq 2 "$2"); do xdotool key Down; sleep 0.1; done
  xdotool key Return
  foto "$3"
  chiudi
}
chiudi() { # Finestre > Chiudi Tutte
  xdotool key alt+i; sleep 0.4; xdotool key Down Down Down Return; sleep 0.8
}

foto principale 0
voce a 1 esercizi
voce a 2 comuni
voce a 3 clienti
voce a 4 fornitori
voce a 5 categorie
voce a 6 unita
voce a 7 articoli
voce a 8 assegna_foto
xdotool key alt+f; sleep 0.4; xdotool key Return; foto ordini
xdotool key alt+r; foto ordini_righe
xdotool key alt+c; foto ordini_catalogo
chiudi
voce f 2 carico_merce
voce f 3 sotto_scorta
xdotool key alt+s; sleep 0.4; xdotool key Down Return; foto opzioni; xdotool key Escape; sleep 0.5
# last, as its previews stay open: the statistics panel's buttons sit at fixed places (590 and
# 706, 99); the chart report's preview opens first, the ranking list's on top of it
xdotool key ctrl+shift+s; sleep 1
xdotool mousemove 590 99 click 1; foto statistiche
xdotool mousemove 706 99 click 1; foto anteprima_statistiche 4
echo "Schermate in $USCITA"
