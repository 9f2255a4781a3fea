#!/usr/bin/env bash
# Installs the Debian packages a build needs, only those that are missing.
# Usage: scripts/setup.sh [base] [qt] [windows] [fuzz] [bench] [profile] [coverage] [browser] [package]   (default: base qt)
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(base qt)

want=()
for g in "${groups[@]}"; do
  case "$g" in
    # fp-utils' chmcmd compiles the help book; libchm-bin's tools read it back.
    # libmicrohttpd is the service's HTTP server.
    base)    want+=(g++ cmake make libssl-dev nlohmann-json3-dev libmicrohttpd-dev libgtest-dev libgmock-dev locales fp-utils-3.2.2 libchm-bin) ;;
    # Qt's Portuguese texts for the window; Noto Mono, whose stand-in for a
    # missing "Courier New" Qt does not report as fixed pitch, so the
    # window's font choice is tested where it matters (test.sh also runs the
    # window's tests without it).
    qt)      want+=(qt6-base-dev xvfb xauth qt6-translations-l10n fonts-noto-mono fonts-dejavu-core) ;;
    # wixl builds the installer (.msi); msitools' msiinfo reads its tables
    # back.
    windows) want+=(mingw-w64 wine64 googletest xvfb xauth python3 wixl msitools) ;;
    fuzz)    want+=(clang libclang-rt-14-dev) ;;
    bench)   want+=(libbenchmark-dev libshp-dev) ;;
    profile) want+=(valgrind) ;;
    # gcovr reads the counts gcc's --coverage leaves and sums lines and branches.
    coverage) want+=(gcovr) ;;
    # A real browser for the batch's page and the service's pages: headless
    # Chromium, driven by Selenium where a test clicks.
    browser) want+=(chromium chromium-driver python3-selenium python3 curl) ;;
    # The Debian package: dpkg-shlibdeps computes its Depends; curl asks the
    # installed service and python3 reads its answers.
    package) want+=(dpkg-dev curl python3) ;;
    *) echo "setup.sh: unknown group '$g'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
