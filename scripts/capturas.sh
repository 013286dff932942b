#!/usr/bin/env bash
# Screenshots of the desktop window and its dialogs, for the README: on a
# virtual display (Xvfb), against the simulated portal, the window downloads
# the demo's case file by itself, then each dialog is opened and saved as a PNG.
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
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY \
  HOME="$perfil" LOCALAPPDATA="$perfil/AppData/Local" \
  QUELVO_LEX_URL="$lex_url" QUELVO_HEADLESS=1 QUELVO_ESCALA_ESPERAS=0.2 \
  QUELVO_VERSION_URL=http://127.0.0.1:9/version.json \
  xvfb-run -a -s "-screen 0 1400x900x24" ./build/release/src/apps/quelvo_demo --capturas "$destino"

echo "Capturas en: $destino"
ls -1 "$destino"
