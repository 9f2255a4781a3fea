#!/usr/bin/env bash
# The Windows release folder: qvd-critica.exe, qvd-catalogo.exe, the
# catalogue, the examples and LEIAME.txt, in
# build-win/release/ledra-qvd-<version>-win64/, plus a zip
# of it when zip is installed. Builds through scripts/ci-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win_dir=$root/${WIN_BUILD_DIR:-build-win}

scripts/ci-windows.sh --build-only

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_dir/CMakeCache.txt")
[ -n "$version" ] || version=$(sed -n 's/^LedraQVD_VERSION:STATIC=//p' "$win_dir/CMakeCache.txt")
name=ledra-qvd-${version:-0}-win64
out=$win_dir/release/$name
bin=$win_dir/bin

rm -rf "$out"
mkdir -p "$out/examples"
for exe in qvd-critica.exe qvd-catalogo.exe; do
  cp "$bin/$exe" "$out/"
  x86_64-w64-mingw32-strip "$out/$exe"
done
for f in tabelas.dbf anexos.dbf DadosOrn.DBF; do
  cp "$bin/$f" "$out/"
done
shopt -s nullglob
examples=("$bin"/examples/*.DBF)
if [ ${#examples[@]} -eq 0 ]; then
  echo "release-windows: no examples in $bin/examples" >&2
  exit 1
fi
cp "${examples[@]}" "$out/examples/"

# The text is kept in UTF-8 with LF in the repository; Windows users get
# Windows-1252 with CR LF, which every Windows editor shows right.
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/LEIAME.txt |
  iconv -f UTF-8 -t WINDOWS-1252 >"$out/LEIAME.txt"

# The folder must stand on its own: run an example from it, as a user would.
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
if [ -x "$wine" ]; then
  set +e
  (cd "$out" && WINEPREFIX=$win_dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
     env -u LANG LC_ALL=C.UTF-8 "$wine" ./qvd-critica.exe --tipo sobrevivencia \
     --ativos 'examples\AT_SOB.DBF' --saidas 'examples\SA_SOB.DBF' >/dev/null 2>&1)
  status=$?
  (cd "$out" && WINEPREFIX=$win_dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
     env -u LANG LC_ALL=C.UTF-8 "$wine" ./qvd-catalogo.exe --verificar >/dev/null 2>&1)
  check_status=$?
  set -e
  # 1: the run completed with the findings the examples are built to have.
  if [ "$status" -gt 1 ]; then
    echo "release-windows: qvd-critica.exe failed in the release folder (status $status)" >&2
    exit 1
  fi
  # 1: avisos only, the shipped rows of other product lines.
  if [ "$check_status" -gt 1 ]; then
    echo "release-windows: the catalogue check failed in the release folder (status $check_status)" >&2
    exit 1
  fi
fi

if command -v zip >/dev/null; then
  rm -f "$win_dir/release/$name.zip"
  (cd "$win_dir/release" && zip -qr -X "$name.zip" "$name")
  echo "release-windows: $win_dir/release/$name.zip"
fi
echo "release-windows: $out"
