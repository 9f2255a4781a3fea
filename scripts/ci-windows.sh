#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, its suites run under wine,
# and qvd-critica.exe checked against the Linux build on the shipped examples.
#
#   scripts/ci-windows.sh              build, test, compare
#   scripts/ci-windows.sh --build-only build only (used by release-windows.sh)
#
# HOST_BUILD_DIR: native tree that provides qvd-catalogo, qvd-gera and the
#   reference qvd-critica (default build/, reused when present).
# WIN_BUILD_DIR: the cross tree (default build-win/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_only=0
[ "${1:-}" = "--build-only" ] && build_only=1

host_dir=$root/${HOST_BUILD_DIR:-build}
win_dir=$root/${WIN_BUILD_DIR:-build-win}
jobs=$(nproc)

scripts/setup.sh base windows

step() { echo "== ci-windows: $*"; }

# Anything of the target that runs here runs under wine (the build runs none
# when the host tools are there).
. scripts/wine-env.sh

# The native window's tests, run by the step below inside xvfb-run: a wine
# server of their own on that display, with a virtual desktop, so the window
# has a frame and caption drawn by wine (the virtual X server has no window
# manager).
if [ "${1:-}" = "--window-tests" ]; then
  desktop='HKCU\Software\Wine\Explorer'
  "${wine_env[@]}" "$wine" reg add "$desktop" /v Desktop /d LedraQVD /f >/dev/null
  "${wine_env[@]}" "$wine" reg add "$desktop\Desktops" /v LedraQVD /d 1024x768 /f >/dev/null
  set +e
  "${wine_env[@]}" ctest --test-dir "$win_dir" -j1 --timeout 300 --output-on-failure --no-tests=error -R '^JanelaWin32\.'
  status=$?
  # The layout once more at 150 % (144 dpi): every place scaled.
  dpi='HKCU\Control Panel\Desktop'
  "${wine_env[@]}" "$wine" reg add "$dpi" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
  "$wineserver" -k 2>/dev/null; "$wineserver" -w 2>/dev/null
  "${wine_env[@]}" ctest --test-dir "$win_dir" -j1 --timeout 300 --output-on-failure --no-tests=error \
    -R '^JanelaWin32\.Controls' || status=1
  "${wine_env[@]}" "$wine" reg delete "$dpi" /v LogPixels /f >/dev/null 2>&1 || true
  set -e
  "${wine_env[@]}" "$wine" reg delete "$desktop" /v Desktop /f >/dev/null 2>&1 || true
  "$wineserver" -k 2>/dev/null || true
  exit $status
fi

# --- 1. Host tools and the reference build -------------------------------
step "native tools in ${host_dir#$root/}"
if [ ! -f "$host_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$host_dir" -DCMAKE_BUILD_TYPE=Release -DQVD_BUILD_APP=OFF -DQVD_BUILD_TESTS=OFF >/dev/null
fi
# Only what the cross tree takes from it: the tools, their files, the
# reference program.
cmake --build "$host_dir" -j"$jobs" \
  --target qvd-catalogo qvd-gera qvd-critica qvd_catalog_files qvd_example_files \
  >"$host_dir/windows-tools.log" 2>&1 || { tail -40 "$host_dir/windows-tools.log" >&2; exit 1; }
host_bin=$host_dir/bin

# --- 2. The cross tree ------------------------------------------------------
step "cross build in ${win_dir#$root/}"
# The tools are looked up afresh, so a tree first made with other host tools
# follows HOST_BUILD_DIR.
cmake -S . -B "$win_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DQVD_HOST_TOOLS_DIR="$host_bin" -UQVD_CATALOGO_HOST -UQVD_GERA_HOST >/dev/null
# The robustness and fuzz-replay programs are written against POSIX calls
# (flock, fork, mkdtemp, getrusage) throughout and do not build for Windows;
# tests/windows covers the file layer there. Any other program that does not
# build fails the run.
posix_bound=${QVD_WINDOWS_POSIX_PROGRAMS:-"robustness_tests qvd_fuzz_harness_replay qvd_make_corpus fuzz_*_replay"}
set +e
cmake --build "$win_dir" -j"$jobs" -- -k >"$win_dir/build.log" 2>&1
build_status=$?
[ "$build_status" -eq 0 ] || echo "(some programs did not build; see ${win_dir#$root/}/build.log)"
set -e
win_bin=$win_dir/bin
if [ ! -f "$win_bin/qvd-critica.exe" ]; then
  grep -E 'error|Error' "$win_dir/build.log" >&2 || true
  echo "ci-windows: qvd-critica.exe did not build" >&2
  exit 1
fi

# The programs look for their catalogue (and the tests for the examples) next
# to themselves; when the cross tree could not make them, take the host's.
for f in tabelas.dbf anexos.dbf DadosOrn.DBF VERSAO.TXT; do
  if [ ! -f "$win_bin/$f" ] && [ -f "$host_bin/$f" ]; then
    cp "$host_bin/$f" "$win_bin/$f"
  fi
done
if [ ! -d "$win_bin/examples" ] && [ -d "$host_bin/examples" ]; then
  cp -r "$host_bin/examples" "$win_bin/examples"
fi

# A stand-alone program: nothing but system DLLs may be imported.
# Stand-alone programs: nothing but system DLLs may be imported.
for exe in qvd-critica.exe qvd-lote.exe qvd.exe; do
  [ -f "$win_bin/$exe" ] || { echo "ci-windows: $exe did not build" >&2; exit 1; }
  step "imports of $exe ($(stat -c %s "$win_bin/$exe") bytes before strip)"
  imports=$(x86_64-w64-mingw32-objdump -p "$win_bin/$exe" | sed -n 's/^\s*DLL Name: //p')
  echo "$imports" | tr '\n' ' '; echo
  if echo "$imports" | grep -Eiq 'libstdc|libgcc|winpthread'; then
    echo "ci-windows: $exe needs MinGW runtime DLLs" >&2
    exit 1
  fi
done

[ "$build_only" -eq 1 ] && exit 0

# --- 3. Wine ----------------------------------------------------------------
wine_boot
# One server for every test process, ended when the script ends.
"$wineserver" -p 2>/dev/null || true  # already running for this prefix
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# The wine user's locale is en-US (wine-env.sh). The Linux suites run with
# the Brazilian formats, so the wine user gets them as their own changes in
# the regional options, as a Brazilian user of an English Windows would have
# them (the list separator too, which a spreadsheet splits CSV lines on).
brazilian_formats() {
  local v
  for v in "sShortDate dd/MM/yyyy" "sTimeFormat HH:mm:ss" "sDecimal ," "sThousand ." "sList ;"; do
    set -- $v
    "${wine_env[@]}" "$wine" reg add 'HKCU\Control Panel\International' /v "$1" /d "$2" /f >/dev/null
  done
}
brazilian_formats
export QVD_EXPECTED_FORMATS="dd/mm/yyyy|hh:nn:ss|,|.|;"

# Tests whose program did not build (only the POSIX-bound ones may fail to)
# and tests of POSIX mechanisms inside programs that did. A program that
# failed this time is left out even when an older build of it is there.
posix_tests=${QVD_WINDOWS_TEST_EXCLUDE:-'Posix|Flock|Fork'}
exclude=$(ctest --test-dir "$win_dir" --show-only=json-v1 |
  POSIX_BOUND="$posix_bound" BUILD_LOG="$win_dir/build.log" python3 -c '
import fnmatch, json, os, re, sys
log = open(os.environ["BUILD_LOG"], errors="replace").read()
failed = set(re.findall(r"Target .(?:[^ ]*/)?CMakeFiles/([^/ ]+)\.dir/\S* not remade", log))
bound = os.environ["POSIX_BOUND"].split()
is_bound = lambda p: any(fnmatch.fnmatchcase(p, b) for b in bound)
left_out, broken, names = set(), set(), []
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or [""]
    exe = cmd[1] if len(cmd) > 1 and os.path.basename(cmd[0]).startswith("wine") else cmd[0]
    program = os.path.basename(exe).removesuffix(".exe")
    if program in failed or not os.path.exists(exe):
        (left_out if is_bound(program) else broken).add(program)
        names.append(t["name"])
for target in failed:
    if not is_bound(target):
        broken.add(target)
if broken:
    sys.exit("did not build for Windows: " + " ".join(sorted(broken)))
if left_out:
    print("not built for Windows (POSIX-bound): " + " ".join(sorted(left_out)), file=sys.stderr)
print("|".join("^" + re.escape(n) + "$" for n in names))
') || { grep -E 'error' "$win_dir/build.log" >&2 || true; exit 1; }
exclude=${exclude:+$exclude|}$posix_tests
# The native window's tests need a display: they run on their own below.
exclude="$exclude|^JanelaWin32\\."

step "test suites under wine"
# One test at a time: many open the catalogue files in bin/, and an open
# that shares with nobody fails while another test holds the same file.
# A test that fails is run once more: now and then wine fails to start a
# program at all (the test ends in a hundredth of a second with no output
# of its own); a real fault fails both times.
"${wine_env[@]}" ctest --test-dir "$win_dir" -j1 --timeout 300 --output-on-failure --repeat until-pass:2 \
  -E "$exclude"

# --- 4. The native window ---------------------------------------------------
step "the native window under wine, on a virtual X server"
command -v xvfb-run >/dev/null || scripts/setup.sh windows
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
window_start=$SECONDS
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --window-tests
echo "window tests: $((SECONDS - window_start)) s"
# The picture the tests took after a run, for a look at the layout.
if [ -f "$win_dir/qvd-janela.bmp" ]; then
  python3 scripts/bmp2png.py "$win_dir/qvd-janela.bmp" "$win_dir/qvd-janela.png"
  rm -f "$win_dir/qvd-janela.bmp"
  echo "screenshot: ${win_dir#$root/}/qvd-janela.png"
fi
# The pictures of the window the button test took (at rest, with a message
# box, after the run, at its least size), kept beside the Qt view's that
# scripts/screenshot.sh saves: <native tree>/screenshots/win32-*.png.
shots=$host_dir/screenshots
mkdir -p "$shots"
for p in repouso mensagem resultado minimo; do
  rm -f "$shots/win32-$p.png"
  if [ -f "$win_dir/qvd-janela-$p.bmp" ]; then
    python3 scripts/bmp2png.py "$win_dir/qvd-janela-$p.bmp" "$shots/win32-$p.png"
    rm -f "$win_dir/qvd-janela-$p.bmp"
  else
    echo "ci-windows: the window tests took no picture qvd-janela-$p.bmp" >&2
    exit 1
  fi
done
echo "screenshots: ${shots#$root/}/win32-{repouso,mensagem,resultado,minimo}.png"
"$wineserver" -p 2>/dev/null || true

# --- 5. Same report as the Linux build --------------------------------------
step "reports of the shipped examples, Linux against Windows"
for f in tabelas.dbf anexos.dbf DadosOrn.DBF VERSAO.TXT; do
  cmp "$host_bin/$f" "$win_bin/$f"
done
work=$(mktemp -d)
trap 'rm -rf "$work"; "$wineserver" -k 2>/dev/null || true' EXIT
# The clock lines are the only ones that may differ.
unclocked() {
  LC_ALL=C sed -e 's/^\(In.*cio do processamento: \).*/\1<hora>/' \
               -e 's/^\(Fim do processamento: \).*/\1<hora>/' "$1"
}
compared=0
for kind in sobrevivencia morte invalidez renda; do
  read -r active exits <<<"$("$host_bin/qvd-gera" --tipo "$kind" --tabelas)"
  [ -f "$host_bin/examples/$active.DBF" ] || continue
  # Same bytes in both runs, typed as the same relative paths: the report
  # names the files as typed.
  mkdir -p "$work/$kind/examples"
  cp "$host_bin/examples/$active.DBF" "$host_bin/examples/$exits.DBF" "$work/$kind/examples/"
  args=(--tipo "$kind" --ativos "examples/$active.DBF" --saidas "examples/$exits.DBF")
  set +e
  (cd "$work/$kind" && "$host_bin/qvd-critica" "${args[@]}" --relatorio linux.txt >linux.out 2>linux.err)
  linux_status=$?
  (cd "$work/$kind" && "${wine_env[@]}" "$wine" "$win_bin/qvd-critica.exe" "${args[@]}" \
     --relatorio windows.txt >windows.out 2>windows.err)
  windows_status=$?
  set -e
  if [ "$linux_status" -ne "$windows_status" ]; then
    echo "ci-windows: $kind: exit status $linux_status on Linux, $windows_status on Windows" >&2
    cat "$work/$kind/windows.err" >&2
    exit 1
  fi
  # The exported report: byte for byte (Windows-1252, CR LF on both).
  if ! diff <(unclocked "$work/$kind/linux.txt") <(unclocked "$work/$kind/windows.txt") >"$work/diff"; then
    echo "ci-windows: $kind: exported reports differ" >&2
    cat "$work/diff" >&2
    exit 1
  fi
  # The terminal copy: the same text; the Windows C runtime ends its lines
  # with CR LF.
  if ! diff <(unclocked "$work/$kind/linux.out") <(tr -d '\r' <"$work/$kind/windows.out" | unclocked /dev/stdin) >"$work/diff"; then
    echo "ci-windows: $kind: terminal reports differ" >&2
    cat "$work/diff" >&2
    exit 1
  fi
  echo "$kind: same report (exit status $linux_status)"
  compared=$((compared + 1))
done
if [ "$compared" -eq 0 ]; then
  echo "ci-windows: no shipped examples in $host_bin/examples to compare" >&2
  exit 1
fi
# The catalogue check of the shipped catalogue: the same listing and status.
step "catalogue check, Linux against Windows"
set +e
(cd "$host_bin" && ./qvd-catalogo --verificar . >"$work/check-linux.out" 2>&1)
linux_status=$?
(cd "$win_bin" && "${wine_env[@]}" "$wine" ./qvd-catalogo.exe --verificar . >"$work/check-windows.out" 2>&1)
windows_status=$?
set -e
if [ "$linux_status" -ne "$windows_status" ] || [ "$linux_status" -gt 1 ] ||
   ! diff "$work/check-linux.out" <(tr -d '\r' <"$work/check-windows.out") >"$work/diff"; then
  echo "ci-windows: catalogue check: status $linux_status on Linux, $windows_status on Windows" >&2
  cat "$work/diff" "$work/check-windows.out" >&2
  exit 1
fi
echo "catalogue check: same listing (exit status $linux_status)"
# The digests: CNG on Windows, libcrypto on Linux, sha256sum's on both. The
# catalogue's identity as qvd-catalogo shows it, and each input's in the
# summary of a run.
step "digests, Linux against Windows and sha256sum"
(cd "$host_bin" && ./qvd-catalogo --identidade . >"$work/id-linux.out")
(cd "$win_bin" && "${wine_env[@]}" "$wine" ./qvd-catalogo.exe --identidade . >"$work/id-windows.out")
if ! diff "$work/id-linux.out" <(tr -d '\r' <"$work/id-windows.out") >"$work/diff"; then
  echo "ci-windows: the catalogue's identity differs" >&2
  cat "$work/diff" >&2
  exit 1
fi
for f in tabelas.dbf anexos.dbf DadosOrn.DBF; do
  grep -q "^$f .* $(sha256sum <"$host_bin/$f" | cut -c1-64)\$" "$work/id-linux.out" ||
    { echo "ci-windows: $f: not sha256sum's digest" >&2; exit 1; }
done
read -r active exits <<<"$("$host_bin/qvd-gera" --tipo sobrevivencia --tabelas)"
set +e
(cd "$work/sobrevivencia" && "${wine_env[@]}" "$wine" "$win_bin/qvd-critica.exe" --tipo sobrevivencia \
   --ativos "examples/$active.DBF" --saidas "examples/$exits.DBF" --json resumo.json >/dev/null 2>&1)
set -e
for f in "$active" "$exits"; do
  grep -q "\"sha256\": \"$(sha256sum <"$work/sobrevivencia/examples/$f.DBF" | cut -c1-64)\"" \
    "$work/sobrevivencia/resumo.json" ||
    { echo "ci-windows: $f.DBF: the summary's digest is not sha256sum's" >&2; exit 1; }
done
echo "digests: the same on both, and sha256sum's"
# The receipt: one made on each system is checked on the other, the files
# looked up beside it.
step "receipts, Linux against Windows"
set +e
(cd "$work/sobrevivencia" && "$host_bin/qvd-critica" --tipo sobrevivencia --ativos "examples/$active.DBF" \
   --saidas "examples/$exits.DBF" --comprovante examples/comprovante-linux.json >/dev/null 2>&1)
(cd "$work/sobrevivencia" && "${wine_env[@]}" "$wine" "$win_bin/qvd-critica.exe" --tipo sobrevivencia \
   --ativos "examples/$active.DBF" --saidas "examples/$exits.DBF" \
   --comprovante examples/comprovante-windows.json >/dev/null 2>&1)
(cd "$work/sobrevivencia" && "$host_bin/qvd-critica" --conferir examples/comprovante-windows.json \
   >"$work/receipt-linux.out" 2>&1)
linux_status=$?
(cd "$work/sobrevivencia" && "${wine_env[@]}" "$wine" "$win_bin/qvd-critica.exe" \
   --conferir examples/comprovante-linux.json >"$work/receipt-windows.out" 2>&1)
windows_status=$?
set -e
if [ "$linux_status" -ne 0 ] || [ "$windows_status" -ne 0 ]; then
  echo "ci-windows: receipts: Windows's checked on Linux: status $linux_status; Linux's on Windows: $windows_status" >&2
  cat "$work/receipt-linux.out" "$work/receipt-windows.out" >&2
  exit 1
fi
echo "receipts: each system's checks on the other"
# The regional formats of two more user locales, with wine's defaults for
# them (a change of locale resets the regional options). The first process
# after the change rewrites them, so one runs before the check.
for pair in "de_DE.UTF-8:d.m.yyyy|hh:nn:ss|,|.|;" "en_US.UTF-8:m/d/yyyy|h:nn:ss|.|,|,"; do
  loc=${pair%%:*}
  step "regional formats under $loc"
  (cd "$win_bin" &&
   env -u LANG LC_ALL="$loc" "$wine" ./qvd_windows_tests.exe --gtest_list_tests >/dev/null &&
   env -u LANG LC_ALL="$loc" QVD_EXPECTED_FORMATS="${pair#*:}" "$wine" ./qvd_windows_tests.exe \
     --gtest_filter='SystemFormats.*' --gtest_brief=1)
done
# Leave the prefix as the suites expect it.
brazilian_formats

# The batch: the same tree of the four kinds' examples, a receipt made on
# Linux beside one of them, gives the same lote.csv and status on both.
step "the batch, Linux against Windows"
[ -f "$win_bin/qvd-lote.exe" ] || { echo "ci-windows: qvd-lote.exe did not build" >&2; exit 1; }
cmake --build "$host_dir" -j"$jobs" --target qvd-lote >>"$host_dir/windows-tools.log" 2>&1 ||
  { tail -20 "$host_dir/windows-tools.log" >&2; exit 1; }
mkdir -p "$work/lote"
for kind in sobrevivencia morte invalidez renda; do
  read -r active exits <<<"$("$host_bin/qvd-gera" --tipo "$kind" --tabelas)"
  mkdir -p "$work/lote/envios/$kind"
  cp "$host_bin/examples/$active.DBF" "$host_bin/examples/$exits.DBF" "$work/lote/envios/$kind/"
done
cp "$work/sobrevivencia/examples/comprovante-linux.json" "$work/lote/envios/sobrevivencia/comprovante.json"
set +e
(cd "$work/lote" && "$host_bin/qvd-lote" --saida linux envios >/dev/null 2>"$work/lote-linux.err")
linux_status=$?
(cd "$work/lote" && "${wine_env[@]}" "$wine" "$win_bin/qvd-lote.exe" --saida windows envios >/dev/null \
   2>"$work/lote-windows.err")
windows_status=$?
set -e
if [ "$linux_status" -ne "$windows_status" ] || [ "$linux_status" -ne 1 ] ||
   ! cmp "$work/lote/linux/lote.csv" "$work/lote/windows/lote.csv" >/dev/null ||
   ! grep -q '"estado": "confere"' "$work/lote/windows/lote.json"; then
  echo "ci-windows: batch: status $linux_status on Linux, $windows_status on Windows" >&2
  cat "$work/lote-linux.err" "$work/lote-windows.err" >&2
  diff "$work/lote/linux/lote.csv" "$work/lote/windows/lote.csv" >&2 || true
  exit 1
fi
echo "batch: the same lote.csv (exit status $linux_status), the Linux receipt confere on Windows"

# --- 6. The release folder, as its LEIAME.txt says -------------------------
step "release folder and zip"
scripts/release-windows.sh --no-build

# --- 7. The installer: install, upgrade, run, uninstall ---------------------
# The release's .msi over an older one made of the same folder: the older
# installed silently, the release's over it (the older goes), the programs
# started from the Start menu's entries, then the uninstall that Windows's
# list of programs runs; nothing of either may be left in drive C or the
# registry.
step "installer under wine"
msi_start=$SECONDS
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_dir/CMakeCache.txt")
release=$win_dir/release/ledra-qvd-$version-win64
old_version=0.0.1
python3 -c 'import sys; a, b = (tuple(map(int, v.split("."))) for v in sys.argv[1:]); sys.exit(a <= b)' \
  "$version" "$old_version" || { echo "ci-windows: version $version is not above $old_version" >&2; exit 1; }
# No menu entries of the host's desktop for the shortcuts made in the prefix.
msi_env=("${wine_env[@]}" WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d")
msi_work=$work/msi
mkdir -p "$msi_work"
# The older: its own LEIAME.txt (a file of the same name that must be
# replaced) and a file that the release no longer has (that must go).
cp -r "$release" "$msi_work/old"
sed -i "s/Ledra QVD $version /Ledra QVD $old_version /" "$msi_work/old/LEIAME.txt"
printf 'de uma vers\xE3o antiga\r\n' >"$msi_work/old/ANTIGO.txt"
python3 packaging/windows/msi.py "$msi_work/old" "$old_version" "$msi_work/old.msi"
new_msi=$win_dir/release/ledra-qvd-$version-win64.msi
code_of() { msiinfo export "$1" Property | sed -n 's/^ProductCode\t//p' | tr -d '\r'; }
old_code=$(code_of "$msi_work/old.msi")
new_code=$(code_of "$new_msi")
upgrade_code=$(msiinfo export "$new_msi" Property | sed -n 's/^UpgradeCode\t//p' | tr -d '\r')
# Windows keeps its products under the codes with each group's digits reversed.
packed() { python3 -c 'import sys; g = sys.argv[1].strip("{}").split("-"); r = lambda s: "".join(s[i + 1] + s[i] for i in range(0, len(s), 2)); print(g[0][::-1] + g[1][::-1] + g[2][::-1] + r(g[3]) + r(g[4]))' "$1"; }
uninstall_key() { echo 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\'"$1"; }
has_key() { "${msi_env[@]}" "$wine" reg query "$1" >/dev/null 2>&1; }
# Every place Windows Installer and the list of programs keep a product: no
# line may name this one, or either version's code, before the install and
# after the uninstall.
names="Ledra QVD|$(packed "$old_code")|$(packed "$new_code")|$(packed "$upgrade_code")"
names="$names|${old_code//[\{\}]/}|${new_code//[\{\}]/}"
registry_mentions() {
  local k
  for k in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
           'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer' \
           'HKLM\Software\Classes\Installer' 'HKCU\Software\Microsoft\Installer'; do
    "${msi_env[@]}" "$wine" reg query "$k" /s 2>/dev/null || true
  done | tr -d '\r' | grep -i -E "$names" || true
}
c_drive=$WINEPREFIX/drive_c
installed="$c_drive/Program Files/Ledra QVD"
# wine's msiexec puts a per-machine install's entries in the user's Start
# menu; Windows in the one of all users.
menu_folders() {
  local d
  for d in "$c_drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Ledra QVD" \
           "$c_drive"/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/"Ledra QVD"; do
    [ -e "$d" ] && echo "$d"
  done
  return 0
}
msi_fail() { echo "ci-windows: installer: $*" >&2; exit 1; }
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
msiexec() {  # msiexec ARGS...: silently, its log's errors shown when it fails
  local status=0
  "${msi_env[@]}" "$wine" msiexec "$@" /qn /l*v "$(winpath "$msi_work/msiexec.log")" || status=$?
  if [ $status -ne 0 ] && [ -z "${msi_quiet:-}" ]; then
    tr -d '\r' <"$msi_work/msiexec.log" | grep -a -i -E 'error|fail|return value 3' | tail -15 >&2
  fi
  return $status
}
# Same files as the folder, byte for byte, and nothing else.
same_files() { diff -r "$1" "$installed" >&2; }
snapshot() {  # what drive C holds, apart from the places every program writes to
  (cd "$c_drive" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o \
    -path './users/*/AppData/Local/Temp' -prune -o -print | sort)
}

# A clean start: a run stopped half-way (or failed) may have left either
# installed, or what its uninstall left behind.
for c in "$old_code" "$new_code"; do
  if has_key "$(uninstall_key "$c")"; then msiexec /x "$c" || true; fi
done
rm -rf "$installed"
while IFS= read -r d; do rm -rf "$d"; done < <(menu_folders)
left=$(registry_mentions)
[ -z "$left" ] || msi_fail "the registry names the product before the install: $left"
# Windows Installer's own cache folder is there on every Windows; a fresh wine
# prefix makes it at its first install, so it is made beforehand (what an
# install puts in it must still be gone after the uninstall).
mkdir -p "$c_drive/windows/Installer"
snapshot >"$msi_work/before"

msiexec /i "$(winpath "$msi_work/old.msi")" || msi_fail "install of $old_version: status $?"
same_files "$msi_work/old" || msi_fail "the files installed by $old_version are not its folder's"
has_key "$(uninstall_key "$old_code")" || msi_fail "$old_version is not in the list of programs"

msiexec /i "$(winpath "$new_msi")" || msi_fail "upgrade to $version: status $?"
same_files "$release" || msi_fail "after the upgrade the files are not the release's"
! has_key "$(uninstall_key "$old_code")" || msi_fail "$old_version is still in the list of programs"
listed=$("${msi_env[@]}" "$wine" reg query "$(uninstall_key "$new_code")" /v DisplayVersion 2>&1 || true)
grep -q "REG_SZ *$version" <<<"$listed" || msi_fail "$version is not in the list of programs: $listed"
# An older over a newer stops, and changes nothing.
! msi_quiet=1 msiexec /i "$(winpath "$msi_work/old.msi")" || msi_fail "$old_version installed over $version"
same_files "$release" || msi_fail "the refused downgrade changed the files"

# The Start menu's entries: what each starts, read from the shortcut.
menu=$(menu_folders)
[ "$(echo "$menu" | grep -c .)" -eq 1 ] || msi_fail "not one Start menu folder: $menu"
link() {  # link NAME FIELD: target, workdir or args of the shortcut NAME.lnk
  python3 - "$menu/$1.lnk" "$2" <<'EOF'
import struct, sys
d = open(sys.argv[1], "rb").read()
flags, pos, fields = struct.unpack_from("<I", d, 20)[0], 76, {}
if flags & 0x1:  # the item list
    pos += 2 + struct.unpack_from("<H", d, pos)[0]
if flags & 0x2:  # the link info, with the target's local path
    size, header, info_flags, _, base = struct.unpack_from("<5I", d, pos)
    if info_flags & 1:
        if header >= 0x24:
            at = pos + struct.unpack_from("<I", d, pos + 28)[0]
            fields["target"] = d[at:].decode("utf-16-le", "replace").split("\0")[0]
        else:
            fields["target"] = d[pos + base:].split(b"\0")[0].decode("cp1252")
    pos += size
for bit, key in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "args"), (0x40, "icon")):
    if flags & bit:
        n = struct.unpack_from("<H", d, pos)[0]
        width = 2 if flags & 0x80 else 1
        raw = d[pos + 2:pos + 2 + n * width]
        fields[key] = raw.decode("utf-16-le" if width == 2 else "cp1252").rstrip("\0")
        pos += 2 + n * width
print(fields.get(sys.argv[2], ""))
EOF
}
unix_of() { local p=${1#[Cc]:\\}; p=${p%\\}; echo "$c_drive/${p//\\//}"; }
for entry in "Ledra QVD" "Ajuda do Ledra QVD" "Prompt do Ledra QVD"; do
  [ -f "$menu/$entry.lnk" ] || msi_fail "no Start menu entry \"$entry\""
done
[ "$(link "Ledra QVD" target)" = 'C:\Program Files\Ledra QVD\qvd.exe' ] || msi_fail "the window's entry starts $(link "Ledra QVD" target)"
[ "$(link "Ajuda do Ledra QVD" target)" = 'C:\Program Files\Ledra QVD\QVDLedra.chm' ] || msi_fail "the help's entry opens $(link "Ajuda do Ledra QVD" target)"

# The console, as its entry starts it, given what a user types: every kind's
# examples, with the report in the user's folder, and the catalogue check.
prompt_dir=$(link "Prompt do Ledra QVD" workdir)
: >"$msi_work/typed.txt"
kinds=(sobrevivencia:AT_SOB:SA_SOB morte:AT_MOR:SA_MOR invalidez:AT_INV:SA_INV renda:BE_REN:SB_REN)
for k in "${kinds[@]}"; do
  IFS=: read -r kind active exits <<<"$k"
  printf 'qvd-critica --tipo %s --ativos "%%ProgramFiles%%\\Ledra QVD\\examples\\%s.DBF" --saidas "%%ProgramFiles%%\\Ledra QVD\\examples\\%s.DBF" --relatorio qvd-msi-%s.txt >NUL\r\necho %s: %%ERRORLEVEL%%\r\n' \
    "$kind" "$active" "$exits" "$kind" "$kind" >>"$msi_work/typed.txt"
done
printf 'qvd-catalogo --verificar >qvd-msi-catalogo.txt\r\nexit %%ERRORLEVEL%%\r\n' >>"$msi_work/typed.txt"
# cmd.exe with the entry's command line as Windows makes it (the target
# quoted, then the arguments); the % doubled, as a batch file reads them.
printf '@cd /d "%s"\r\n@"%s" %s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$prompt_dir" \
  "$(link "Prompt do Ledra QVD" target)" "$(link "Prompt do Ledra QVD" args | sed 's/%/%%/g')" >"$msi_work/prompt.bat"
set +e
# A file, not a pipe: cmd reads a line at a time only from what it can seek in.
"${msi_env[@]}" "$wine" cmd /c "$(winpath "$msi_work/prompt.bat")" <"$msi_work/typed.txt" >"$msi_work/prompt.out" 2>&1
check_status=$?
(cd "$release" && "${msi_env[@]}" "$wine" ./qvd-catalogo.exe --verificar >"$msi_work/check-release.txt" 2>&1)
release_check_status=$?
set -e
docs=$(unix_of "$prompt_dir")
for k in "${kinds[@]}"; do
  kind=${k%%:*}
  grep -q "[>]$kind: 1$" <(tr -d '\r' <"$msi_work/prompt.out") && [ -s "$docs/qvd-msi-$kind.txt" ] ||
    { cat "$msi_work/prompt.out" >&2; msi_fail "$kind from the console: no report, or not status 1"; }
done
# The check of the installed catalogue: the release folder's, but for the
# folder named on its first line.
if [ "$check_status" -ne "$release_check_status" ] ||
   ! diff <(tail -n +2 "$docs/qvd-msi-catalogo.txt" | tr -d '\r') <(tail -n +2 "$msi_work/check-release.txt" | tr -d '\r') >&2; then
  msi_fail "catalogue check from the console: status $check_status, the release folder's $release_check_status"
fi
head -1 "$docs/qvd-msi-catalogo.txt" | grep -qF 'C:\Program Files\Ledra QVD\' || msi_fail "the console's qvd-catalogo is not the installed one"
rm -f "$docs"/qvd-msi-*.txt

# The window from its entry: it comes up, and a close request ends it with
# status 0. On the virtual X server, with a wine server of its own.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
start_window() {
  cd "$1"
  "${msi_env[@]}" "$wine" "$2" &
  local pid=$! tries=0 closed=0 status=0
  # taskkill succeeds when it has sent WM_CLOSE to a window of the program;
  # the first may reach a helper window made before the main one, so it is
  # sent until the program ends.
  while kill -0 $pid 2>/dev/null; do
    "${msi_env[@]}" "$wine" taskkill /im qvd.exe >/dev/null 2>&1 && closed=1
    tries=$((tries + 1))
    [ $tries -le 120 ] || { kill $pid; echo "still running after a minute"; return 1; }
    sleep 0.5
  done
  wait $pid || status=$?
  [ $closed -eq 1 ] || { echo "ended with status $status before a window came up"; return 1; }
  [ $status -eq 0 ] || { echo "status $status after the close"; return 1; }
  echo "the window came up and closed ($tries tries)"
}
# (wine's own lines, such as the X connection's end, shown only on a failure.)
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -p msi_env wine); $(declare -f start_window); start_window \"\$1\" \"\$2\"" \
  _ "$(unix_of "$(link "Ledra QVD" workdir)")" "$(link "Ledra QVD" target)" 2>"$msi_work/window.err" ||
  { cat "$msi_work/window.err" >&2; msi_fail "the window from its Start menu entry"; }
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# The uninstall, as Windows's list of programs runs it.
uninstall=$("${msi_env[@]}" "$wine" reg query "$(uninstall_key "$new_code")" /v UninstallString |
  sed -n 's/.*REG_EXPAND_SZ *//p' | tr -d '\r')
[ "$uninstall" = "MsiExec.exe /X$new_code" ] || msi_fail "uninstall command '$uninstall'"
msiexec /x "$new_code" || msi_fail "uninstall: status $?"
[ ! -e "$installed" ] || msi_fail "the programs' folder is still there"
[ -z "$(menu_folders)" ] || msi_fail "the Start menu folder is still there"
left=$(registry_mentions)
[ -z "$left" ] || msi_fail "the registry still names the product: $left"
snapshot >"$msi_work/after"
diff "$msi_work/before" "$msi_work/after" >&2 || msi_fail "drive C is not as before the install"
echo "installer: $old_version installed, upgraded to $version, run, uninstalled: $((SECONDS - msi_start)) s"

step "done"
