#!/usr/bin/env bash
# The Windows release folder: qvd.exe (the window), qvd-critica.exe,
# qvd-catalogo.exe (the catalogue check), the catalogue, the help book, the
# examples and LEIAME.txt, in build-win/release/ledra-qvd-<version>-win64/,
# and its zip, and the installer made of the same files,
# ledra-qvd-<version>-win64.msi (packaging/windows/msi.py, with wixl).
# (qvd-lote.exe, the batch, beside qvd-critica.exe.)
# Builds through scripts/ci-windows.sh --build-only, unless --no-build (the
# cross tree is already built; ci-windows.sh ends with that).
#
# The zip is then unpacked into a fresh folder and every command line of its
# LEIAME.txt is run there under wine, as a user would type it at the prompt.
#
# Same commit, same bytes: the programs carry no link time, the zip's
# entries are stored in name order with the commit's time (SOURCE_DATE_EPOCH
# when set), and the installer's codes and times follow from the version,
# the files and that time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win_dir=$root/${WIN_BUILD_DIR:-build-win}

if [ "${1:-}" != "--no-build" ]; then
  scripts/ci-windows.sh --build-only
fi
. scripts/wine-env.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_dir/CMakeCache.txt")
[ -n "$version" ] || version=$(sed -n 's/^LedraQVD_VERSION:STATIC=//p' "$win_dir/CMakeCache.txt")
name=ledra-qvd-${version:-0}-win64
out=$win_dir/release/$name
bin=$win_dir/bin
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}

rm -rf "$out"
mkdir -p "$out/examples"
# strip writes the time into the PE header unless told a fixed one; 0, as
# the linker leaves it.
for exe in qvd.exe qvd-critica.exe qvd-lote.exe qvd-catalogo.exe; do
  cp "$bin/$exe" "$out/"
  SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip "$out/$exe"
done
for f in tabelas.dbf anexos.dbf DadosOrn.DBF VERSAO.TXT; do
  cp "$bin/$f" "$out/"
done
# The help book, which the window's help button opens beside qvd.exe.
if [ -f "$bin/QVDLedra.chm" ]; then
  cp "$bin/QVDLedra.chm" "$out/"
else
  echo "release-windows: no QVDLedra.chm in ${bin#$root/}: the help button will say the file was not found" >&2
fi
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

zip=$win_dir/release/$name.zip
python3 - "$win_dir/release" "$name" "$zip" "$epoch" <<'EOF'
import os, sys, time, zipfile
base, name, target, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
entries = []
for folder, dirs, files in os.walk(os.path.join(base, name)):
    dirs.sort()
    rel = os.path.relpath(folder, base).replace(os.sep, "/")
    entries.append(rel + "/")
    entries += [rel + "/" + f for f in sorted(files)]
with zipfile.ZipFile(target + ".part", "w") as z:
    for e in entries:
        info = zipfile.ZipInfo(e, stamp)
        if e.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            z.writestr(info, b"")
        else:
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(base, e), "rb") as f:
                z.writestr(info, f.read())
os.replace(target + ".part", target)
EOF

# The installer: the folder's files as they are, the .wxs kept beside it for
# a look.
command -v wixl >/dev/null || { echo "release-windows: no wixl (scripts/setup.sh windows)" >&2; exit 1; }
msi=$win_dir/release/$name.msi
SOURCE_DATE_EPOCH=$epoch python3 packaging/windows/msi.py "$out" "$version" "$msi" \
  --wxs "$win_dir/release/$name.wxs"

# --- The zip as a user gets it: every command of LEIAME.txt ----------------
wine_boot
check=$(mktemp -d)
drive_c_made=()
cleanup() {
  rm -rf "$check"
  for d in "${drive_c_made[@]}"; do rm -rf "$d"; done
}
trap cleanup EXIT
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$check"
folder=$check/$name
mapfile -t commands < <(iconv -f WINDOWS-1252 -t UTF-8 "$folder/LEIAME.txt" | tr -d '\r' |
  sed -n 's/^ \{2,\}\(qvd-\(critica\|catalogo\|lote\)\( .*\)\{0,1\}\)$/\1/p')
if [ ${#commands[@]} -eq 0 ]; then
  echo "release-windows: LEIAME.txt shows no qvd-critica command" >&2
  exit 1
fi
n=0
for command in "${commands[@]}"; do
  n=$((n + 1))
  # Folders of drive C that the text names get the example of the same name.
  while IFS= read -r p; do
    rel=${p#?:\\}
    dest=$WINEPREFIX/drive_c/${rel//\\//}
    mkdir -p "$(dirname "$dest")"
    drive_c_made+=("$(dirname "$dest")")
    cp "$folder/examples/$(basename "$dest")" "$dest"
  done < <(grep -o '"[Cc]:\\[^"]*\.DBF"' <<<"$command" | tr -d '"' || true)
  report=$(sed -n 's/.*--relatorio \([^ ]*\).*/\1/p' <<<"$command")
  # Typed at the prompt: cmd.exe reads the line from a batch file.
  printf '@%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$command" >"$folder/leiame-$n.bat"
  set +e
  (cd "$folder" && "${wine_env[@]}" "$wine" cmd /c "leiame-$n.bat" >"$check/out-$n" 2>"$check/err-$n")
  status=$?
  set -e
  rm -f "$folder/leiame-$n.bat"
  # 0: the help, the catalogue check, whose shipped rows of other product
  # lines are lines of information, and the check of the receipt an
  # earlier line made; 1: the examples, which are built with findings.
  expected=1
  case "$command" in *--help* | qvd-catalogo\ --verificar* | qvd-critica\ --conferir*) expected=0 ;; esac
  if [ "$status" -ne "$expected" ] || [ ! -s "$check/out-$n" ] ||
     { [ -n "$report" ] && [ ! -s "$folder/$report" ]; }; then
    echo "release-windows: from the unpacked zip, '$command' ended with status $status (expected $expected)" >&2
    head -5 "$check/err-$n" >&2
    exit 1
  fi
  echo "LEIAME.txt: $command: status $status"
done

echo "release-windows: $out"
echo "release-windows: $zip ($(stat -c %s "$zip") bytes)"
echo "release-windows: $msi ($(stat -c %s "$msi") bytes)"
