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

salida_portal="$PWD/build/capturas/portal.txt"
./build/release/portal_simulado/portal_simulado demo >"$salida_portal" 2>&1 &
portal=$!
trap 'kill $portal 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$salida_portal" ] && break
  sleep 0.1
done

# No session bus: the screenshots never touch the user's keyring or desktop.
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY \
  HOME="$perfil" LOCALAPPDATA="$perfil/AppData/Local" \
  QUELVO_LEX_URL="$(head -n 1 "$salida_portal")" QUELVO_HEADLESS=1 QUELVO_ESCALA_ESPERAS=0.2 \
  xvfb-run -a -s "-screen 0 1400x900x24" ./build/release/src/apps/quelvo_demo --capturas "$destino"

echo "Capturas en: $destino"
ls -1 "$destino"
