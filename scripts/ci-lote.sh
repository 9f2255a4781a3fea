#!/usr/bin/env bash
# The batch's CI step beyond ctest: a small batch of generated submissions
# (every kind, clean ones, a missing file, a receipt that does not match)
# run by qvd-lote, and its lote.html opened in a real browser (Debian's
# chromium, headless): a screenshot and a printed page in build/screenshots/
# (lote.png, lote.pdf, and lote-impressao.png: the print layout as a
# picture). The page must stand alone: it names no file outside
# itself but the submissions' outputs.
# Environment: BUILD_DIR (default build), reused when it holds qvd-lote.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh base browser
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
if [ ! -x "$build/bin/qvd-lote" ] || [ ! -x "$build/bin/qvd-gera" ]; then
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target qvd-lote qvd-gera qvd-critica qvd_catalog_files >/dev/null
  else
    BUILD_DIR=$build scripts/build.sh
  fi
fi
bin=$build/bin
shots=$build/screenshots
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$SECONDS
envios=$work/envios
n=0
for kind in sobrevivencia morte invalidez renda; do
  for cia in 1 2 3; do
    n=$((n + 1))
    # One clean submission of each kind, the others with faults.
    rate=0.02
    [ "$cia" -eq 1 ] && rate=0
    "$bin/qvd-gera" --tipo "$kind" --registros $((500 * cia)) --semente "$n" --taxa-falhas "$rate" --quieto \
      --saida "$envios/$kind/cia$cia"
  done
done
read -r active exits <<<"$("$bin/qvd-gera" --tipo sobrevivencia --tabelas)"
# A receipt made for one pair, handed in beside another.
"$bin/qvd-critica" --tipo sobrevivencia --ativos "$envios/sobrevivencia/cia2/$active.DBF" \
  --saidas "$envios/sobrevivencia/cia2/$exits.DBF" --comprovante "$envios/sobrevivencia/cia2/comprovante.json" >/dev/null || true
cp "$envios/sobrevivencia/cia2/comprovante.json" "$envios/sobrevivencia/cia3/comprovante.json"
rm "$envios/morte/cia3/SA_MOR.DBF"

set +e
"$bin/qvd-lote" --saida "$work/saida" "$envios" >"$work/out" 2>"$work/err"
status=$?
set -e
if [ "$status" -ne 3 ] || [ ! -s "$work/saida/lote.html" ]; then
  echo "ci-lote: qvd-lote ended with status $status (expected 3: one submission lacks a file)" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
fi
grep -q '"estado": "difere"' "$work/saida/lote.json" || { echo "ci-lote: the foreign receipt was not told apart" >&2; exit 1; }
grep -q '"estado": "confere"' "$work/saida/lote.json" || { echo "ci-lote: the own receipt did not match" >&2; exit 1; }
# Self-contained: no script, style sheet or picture from elsewhere.
if grep -Eq '<(script|link|img)[^>]* (src|href)=' "$work/saida/lote.html"; then
  echo "ci-lote: lote.html loads something from outside" >&2
  exit 1
fi

page=file://$work/saida/lote.html
chrome=(chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run
        --user-data-dir="$work/perfil")
rm -f "$shots/lote.png" "$shots/lote.pdf"
"${chrome[@]}" --window-size=1280,900 --screenshot="$shots/lote.png" "$page" >/dev/null 2>"$work/chrome.err" ||
  { cat "$work/chrome.err" >&2; exit 1; }
"${chrome[@]}" --no-pdf-header-footer --print-to-pdf="$shots/lote.pdf" "$page" >/dev/null 2>>"$work/chrome.err" ||
  { cat "$work/chrome.err" >&2; exit 1; }
for f in lote.png lote.pdf; do
  [ -s "$shots/$f" ] || { echo "ci-lote: chromium wrote no $f" >&2; cat "$work/chrome.err" >&2; exit 1; }
done
head -c 5 "$shots/lote.pdf" | grep -q '%PDF-' || { echo "ci-lote: lote.pdf is no PDF" >&2; exit 1; }
# Sorting where scripts run (and the print layout as a picture, which can
# be looked at where no PDF viewer is): a press on a heading orders the rows by it,
# numbers as numbers, and a second press turns the order round; the table
# stays in identifier order until then.
/usr/bin/python3 - "$page" "$shots/lote-impressao.png" <<'PY' || { echo "ci-lote: lote.html does not sort its table" >&2; exit 1; }
import sys
from selenium import webdriver
from selenium.webdriver.common.by import By
o = webdriver.ChromeOptions()
for a in ("--headless", "--no-sandbox", "--disable-gpu", "--window-size=1280,900"):
    o.add_argument(a)
d = webdriver.Chrome(options=o)
try:
    d.get(sys.argv[1])
    def column(i):
        return [r.find_elements(By.TAG_NAME, "td")[i].get_attribute("data-v")
                for r in d.find_elements(By.CSS_SELECTOR, "#envios tbody tr")]
    ids = column(0)
    assert ids == sorted(ids), ids
    heading = d.find_elements(By.CSS_SELECTOR, "#envios thead th button")[3]
    heading.click()
    up = [int(v) for v in column(3)]
    assert up == sorted(up), up
    heading.click()
    down = [int(v) for v in column(3)]
    assert down == sorted(up, reverse=True), down
    # The print layout at an A4 page's width, for a look beside the PDF.
    d.get(sys.argv[1])
    d.set_window_size(794, 1123)
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    d.save_screenshot(sys.argv[2])
finally:
    d.quit()
PY
echo "ci-lote: $n submissions (status $status), ${shots#$root/}/lote.png, lote.pdf and lote-impressao.png: $((SECONDS - start)) s"
