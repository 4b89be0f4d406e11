#!/bin/bash
# Installs what is needed, builds, makes sure a local Firebird server answers on 127.0.0.1 with
# the configured SYSDBA password, and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/comune.sh"

installa_pacchetti $PACCHETTI_AVVIO $PACCHETTI_PROVE
compila

PASSWORD="${ISC_PASSWORD:-quillsand}"

server_in_ascolto() {
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

if ! server_in_ascolto; then
  echo "Avvio del server Firebird locale"
  come_root /usr/sbin/fbguard -daemon -forever
  for _ in $(seq 1 60); do
    server_in_ascolto && break
    sleep 0.5
  done
  server_in_ascolto || { echo "Il server Firebird non risponde su 127.0.0.1:3050" >&2; exit 1; }
fi

# Tries the password by creating and dropping a scratch database. The password travels in the
# environment (ISC_USER/ISC_PASSWORD), never on a command line.
prova_password() {
  local prova="/tmp/carnovelta-verifica-$$.fdb"
  rm -f "$prova"
  printf "CREATE DATABASE '127.0.0.1:%s';\n%s\nDROP DATABASE;\n" "$prova" "${2:-}" |
    ISC_USER=SYSDBA ISC_PASSWORD="$1" isql-fb -q >/dev/null 2>&1
}

if ! prova_password "$PASSWORD"; then
  FILE_PASSWORD=/etc/firebird/3.0/SYSDBA.password
  ATTUALE="$(come_root sh -c ". $FILE_PASSWORD && printf %s \"\$ISC_PASSWORD\"")"
  echo "Impostazione della password SYSDBA configurata sul server locale"
  prova_password "$ATTUALE" "ALTER USER SYSDBA PASSWORD '$PASSWORD'; COMMIT;" ||
    { echo "Impossibile impostare la password SYSDBA del server locale" >&2; exit 1; }
  come_root sed -i "s/^ISC_PASSWORD=.*/ISC_PASSWORD=\"$PASSWORD\"/" "$FILE_PASSWORD"
  prova_password "$PASSWORD" || { echo "La password SYSDBA non è stata accettata" >&2; exit 1; }
fi

cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure "$@"
