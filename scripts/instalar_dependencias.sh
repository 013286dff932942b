#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need.
# Idempotent: when everything is already installed it does nothing, so the
# two README commands can call it on every run without touching the network.
set -euo pipefail

PAQUETES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev  # Qt Core for the engine; Widgets, Test and D-Bus for the desktop window
  qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core fonts-noto-color-emoji  # the window's platforms; fonts for its text and the engine's signs (✅ ↷ ❌)
  qtkeychain-qt6-dev libsecret-1-0  # the system secret store; QtKeychain loads libsecret when it runs
  nlohmann-json3-dev
  libcurl4-openssl-dev curl ca-certificates
  libssl-dev
  libcpp-httplib-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  chromium
  qt6-translations-l10n  # Qt's own texts (the boxes' "Sí" and "No", the entries' menu) in Spanish
  xvfb xauth  # the demo and the screenshots draw the window on a virtual display when there is none
  dbus-daemon dbus-bin gnome-keyring  # the tests start a secret service of their own
  libxcb1-dev  # the tray test owns the tray of its virtual display, as a desktop's panel does
  python3 python3-cryptography
  g++-mingw-w64-x86-64-posix  # the compile check of the Windows sources (scripts/comprobar_windows.sh)
)

faltantes=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltantes+=("$p")
  fi
done

if [ ${#faltantes[@]} -eq 0 ]; then
  exit 0
fi

echo "Instalando paquetes: ${faltantes[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${faltantes[@]}"
