#!/usr/bin/env bash
# Screenshots of the desktop window and its dialogs, for the README: on a
# virtual display (Xvfb), against the simulated portal, the window downloads
# the demo's case file by itself, then each dialog is opened and saved as a PNG;
# then the whole screen with the window on it, on the screens lawyers have:
# 1366×768, 1920×1080 at 150 % (QT_SCALE_FACTOR=1.5) and 1600×1000.
#
#   bash scripts/capturas.sh [CARPETA]    (default: docs/capturas)
set -euo pipefail
cd "$(dirname "$0")/.."
destino="$(realpath -m "${1:-docs/capturas}")"

bash scripts/compilar.sh

perfil="$PWD/build/capturas/perfil"
rm -rf "$perfil"
mkdir -p "$perfil" "$destino"

source scripts/portal_demo.sh
levantar_portal_demo "$PWD/build/capturas/portal.txt"

# No session bus: the screenshots never touch the user's keyring or desktop;
# no update feed: no question of a real new version comes in the middle.
# `demo PERFIL PANTALLA [VARIABLE=VALOR...] -- ARGUMENTOS`
demo() {
  local carpeta="$1" pantalla="$2"
  shift 2
  local variables=()
  while [ "$1" != "--" ]; do variables+=("$1"); shift; done
  shift
  env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY \
    HOME="$carpeta" LOCALAPPDATA="$carpeta/AppData/Local" \
    QUELVO_LEX_URL="$lex_url" QUELVO_HEADLESS=1 QUELVO_ESCALA_ESPERAS=0.2 \
    QUELVO_VERSION_URL=http://127.0.0.1:9/version.json "${variables[@]}" \
    xvfb-run -a -s "-screen 0 ${pantalla}x24" ./build/release/src/apps/quelvo_demo "$@"
}

demo "$perfil" 1400x900 -- --capturas "$destino"

# Each screen with a profile of its own: no size remembered from another.
for caso in "1366x768 1" "1920x1080 1.5" "1600x1000 1"; do
  read -r pantalla escala <<<"$caso"
  nombre="pantalla_${pantalla}"
  [ "$escala" = 1 ] || nombre="${nombre}_escala_${escala/./_}"
  rm -rf "$perfil.$nombre"
  mkdir -p "$perfil.$nombre"
  demo "$perfil.$nombre" "$pantalla" QT_SCALE_FACTOR="$escala" -- --captura-pantalla "$destino/$nombre.png"
done

echo "Capturas en: $destino"
ls -1 "$destino"
