#!/usr/bin/env bash
# Builds the Debian packages of this version from a plain Release build of
# the programs alone (no preset, no tests, no benchmarks: what a packager
# runs) in build/paquete: quelvo (the programs) and quelvo-portal-simulado.
# Checks what each package holds and declares, and prints where they are.
# Install with: sudo apt-get install ./build/paquete/quelvo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar_dependencias.sh

arbol=build/paquete
cmake -S . -B "$arbol" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DQUELVO_BENCH=OFF -DQUELVO_WERROR=ON >/dev/null
cmake --build "$arbol" -- -j "$(nproc)"
rm -f "$arbol"/*.deb
(cd "$arbol" && cpack -G DEB >/dev/null)

paquete() { find "$arbol" -maxdepth 1 -name "$1_*.deb" | head -n 1; }
fallar() { echo "FALLA: $*" >&2; exit 1; }
programas=$(paquete quelvo)
portal=$(paquete quelvo-portal-simulado)
[ -n "$programas" ] || fallar "no se armó el paquete quelvo"
[ -n "$portal" ] || fallar "no se armó el paquete quelvo-portal-simulado"

# The listing is read whole first: grep -q would stop reading and break the pipe.
contiene() { grep -q " \./$2\$" <<<"$(dpkg-deb -c "$1")" || fallar "$1 no tiene /$2"; }
for f in usr/bin/quelvo usr/bin/tramelio usr/bin/automation_manager usr/share/doc/quelvo/README.md \
         usr/share/applications/quelvo.desktop usr/share/icons/hicolor/scalable/apps/quelvo.svg; do
  contiene "$programas" "$f"
done
for f in usr/bin/portal_simulado usr/share/quelvo/portal_simulado/escenarios/demo.json; do contiene "$portal" "$f"; done
if grep -q ' \./usr/bin/portal_simulado$' <<<"$(dpkg-deb -c "$programas")"; then
  fallar "el portal simulado quedó en $programas"
fi

dependencias=$(dpkg-deb -f "$programas" Depends)
for d in chromium libsecret-1-0 libqt6core6 libqt6widgets6 qt6-qpa-plugins libqt6keychain1 libcurl4 libssl3; do
  grep -q "$d" <<<"$dependencias" || fallar "$programas no depende de $d (Depends: $dependencias)"
done

echo "Paquetes de Quelvo $(dpkg-deb -f "$programas" Version):"
for p in "$programas" "$portal"; do
  echo "  $p"
  echo "    Depends: $(dpkg-deb -f "$p" Depends)"
done
