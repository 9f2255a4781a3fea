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
for f in tabelas.dbf anexos.dbf DadosOrn.DBF; do
  if [ ! -f "$win_bin/$f" ] && [ -f "$host_bin/$f" ]; then
    cp "$host_bin/$f" "$win_bin/$f"
  fi
done
if [ ! -d "$win_bin/examples" ] && [ -d "$host_bin/examples" ]; then
  cp -r "$host_bin/examples" "$win_bin/examples"
fi

# A stand-alone program: nothing but system DLLs may be imported.
# Stand-alone programs: nothing but system DLLs may be imported.
for exe in qvd-critica.exe qvd.exe; do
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
for f in tabelas.dbf anexos.dbf DadosOrn.DBF; do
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

# --- 6. The release folder, as its LEIAME.txt says -------------------------
step "release folder and zip"
scripts/release-windows.sh --no-build
step "done"
