#!/usr/bin/env bash
# Compiles every Windows-only source with MinGW-w64 from Debian, with the
# project's warnings as errors, so that a typo in a Windows line fails here and
# not on a lawyer's machine. Windows-only: a *_windows.cpp or *win32* file, or
# a source with an _WIN32 branch, anywhere under src/ and portal_simulado/ (a
# new one is covered by being there). Syntax and types only (-fsyntax-only):
# the libraries they use have no MinGW build here, only their headers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar_dependencias.sh

compilador=x86_64-w64-mingw32-g++-posix
mapfile -t avisos < <(grep '^-' cmake/avisos_gcc.txt)

# Header-only libraries, and Qt's headers, seen as the system's (their own
# warnings are not ours); never the whole /usr/include, which is Linux's.
terceros=$(mktemp -d)
trap 'rm -rf "$terceros"' EXIT
ln -s /usr/include/nlohmann "$terceros/nlohmann"
qt=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)

mapfile -t fuentes < <({
  find src portal_simulado -type f \( -name '*_windows.cpp' -o -iname '*win32*.cpp' \)
  grep -rlE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*_WIN32' src portal_simulado --include='*.cpp'
} | sort -u)

opciones=(-std=c++20 -fsyntax-only "${avisos[@]}" -Werror
  -DQUELVO_VERSION='"0.0"'  # any version: nothing is built
  -Isrc -I. -isystem "$terceros" -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui"
  -isystem "$qt/QtWidgets")

con_errores=()
for fuente in "${fuentes[@]}"; do
  if ! "$compilador" "${opciones[@]}" "$fuente"; then con_errores+=("$fuente"); fi
done
# The programs' version resource, filled in as CMake fills it.
sed -e 's/@QUELVO_VERSION_RC@/1,0,0,0/g' -e 's/@PROJECT_VERSION@/1.0/g' -e 's/@QUELVO_NOMBRE_RC@/quelvo/g' \
  -e 's/@QUELVO_DESCRIPCION_RC@/Quelvo/g' packaging/windows/version.rc.in >"$terceros/version.rc"
if ! x86_64-w64-mingw32-windres "$terceros/version.rc" -O coff -o "$terceros/version.res"; then
  con_errores+=(packaging/windows/version.rc.in)
fi

echo "MinGW-w64 ($compilador): ${#fuentes[@]} fuentes de Windows y el recurso de versión compilados, ${#con_errores[@]} con errores"
for fuente in "${con_errores[@]}"; do echo "  con errores: $fuente"; done
[ ${#con_errores[@]} -eq 0 ]
