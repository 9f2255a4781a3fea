#!/usr/bin/env bash
# Sets up, builds and runs every test suite. COVERAGE=1 builds with gcc's
# line and branch counts (QVD_COVERAGE) and prints their summary at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base qt
coverage=OFF
[ "${COVERAGE:-0}" = 1 ] && coverage=ON
scripts/build.sh -DQVD_COVERAGE=$coverage
[ "$coverage" = ON ] && find "${BUILD_DIR:-build}" -name '*.gcda' -delete
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The regional-format tests want a few real locales; build them into the
# build folder rather than touching the system's locale set.
locdir="${BUILD_DIR:-build}/locales"
mkdir -p "$locdir"
for loc in pt_BR en_US de_DE fr_FR; do
  [ -d "$locdir/$loc.UTF-8" ] || localedef -i "$loc" -f UTF-8 "$locdir/$loc.UTF-8" >/dev/null 2>&1 || true
done
export LOCPATH="$PWD/$locdir"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"

# The window's tests once more with DejaVu's fonts alone, as on a machine
# without fonts-noto-mono (which setup installs, so the run above had both):
# the report's font must be fixed pitch whatever is installed.
app_tests="${BUILD_DIR:-build}/bin/qvd_app_tests"
if [ -x "$app_tests" ] && [ -d /usr/share/fonts/truetype/dejavu ]; then
  fc_dir=$(mktemp -d)
  trap 'rm -rf "$fc_dir"' EXIT
  cat >"$fc_dir/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$fc_dir/cache</cachedir>
</fontconfig>
EOF
  echo "== window tests with DejaVu's fonts alone"
  (cd "${BUILD_DIR:-build}/bin" && FONTCONFIG_FILE="$fc_dir/fonts.conf" ./qvd_app_tests --gtest_brief=1)
fi

# Counted over every suite above, before the pictures below run the window
# once more.
if [ "$coverage" = ON ]; then
  scripts/coverage.sh --summary-only "${BUILD_DIR:-build}"
fi

# Pictures of the window as tested: at rest, after a run, at its minimum size.
if [ -x "${BUILD_DIR:-build}/bin/qvd" ]; then
  scripts/screenshot.sh "${BUILD_DIR:-build}/screenshots"
fi
