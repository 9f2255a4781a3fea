#!/usr/bin/env bash
# The Debian package on this machine: builds it (cpack), installs it with
# apt-get (which brings its Debian dependencies), checks its systemd unit
# with systemd-analyze where that is present, starts the server the way the
# unit does (its ExecStart, as its user, without systemd), asks it for its
# health and validates one upload, stops it with SIGTERM, and purges the
# package, checking that the purge took the user and the working folder.
#
# The package is built from the native build in BUILD_DIR (default build),
# unless that build carries gcc's coverage counts (CI's does): programs that
# write counts at exit are no programs to ship, so a Release build of just
# the packaged programs and the catalogue is made in PACKAGE_BUILD_DIR
# (default build-pacote) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh base package

BUILD_DIR=${BUILD_DIR:-build}
if [ ! -x "$BUILD_DIR/bin/qvd-critica" ]; then
  BUILD_DIR="$BUILD_DIR" scripts/build.sh
fi

pkg_build=$BUILD_DIR
if grep -q '^QVD_COVERAGE:BOOL=ON' "$BUILD_DIR/CMakeCache.txt"; then
  pkg_build=${PACKAGE_BUILD_DIR:-build-pacote}
  echo "ci-pacote: $BUILD_DIR carries coverage counts; the package is built in $pkg_build"
  # Install builds only what is packaged: the rest (tests, the window, the
  # examples, the help book) is not made.
  cmake -S . -B "$pkg_build" -DCMAKE_BUILD_TYPE=Release -DQVD_COVERAGE=OFF -DQVD_BUILD_TESTS=OFF \
        -DQVD_BUILD_APP=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
  cmake --build "$pkg_build" -j"${JOBS:-$(nproc)}" --target qvd_pacote
fi
rm -f "$pkg_build"/ledra-qvd_*.deb
(cd "$pkg_build" && cpack -G DEB >/dev/null 2>&1) || (cd "$pkg_build" && cpack -G DEB)
deb=$(ls "$(cd "$pkg_build" && pwd)"/ledra-qvd_*.deb)
echo "ci-pacote: $(basename "$deb")"
dpkg-deb -I "$deb" | sed -n 's/^ Depends: /ci-pacote: Depends: /p'

export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

work=$(mktemp -d)
server_pid=""
cleanup() {
  local status=$?
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if dpkg-query -W -f='${Status}' ledra-qvd 2>/dev/null | grep -q 'install ok installed'; then
    $SUDO apt-get purge -y -qq ledra-qvd >/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT

fail() {
  echo "ci-pacote: $*" >&2
  exit 1
}

$SUDO apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install $deb failed"; }
unit=/usr/lib/systemd/system/ledra-qvd.service
[ -f "$unit" ] || unit=/lib/systemd/system/ledra-qvd.service
[ -f "$unit" ] || fail "the unit ledra-qvd.service is not installed"
getent passwd ledra-qvd >/dev/null || fail "the postinst made no user ledra-qvd"
[ "$(stat -c %U:%a /var/lib/ledra-qvd)" = "ledra-qvd:700" ] || fail "/var/lib/ledra-qvd is not ledra-qvd's alone"
for f in tabelas.dbf anexos.dbf DadosOrn.DBF VERSAO.TXT; do
  [ -f "/usr/lib/ledra-qvd/$f" ] || fail "the catalogue file $f is not in /usr/lib/ledra-qvd"
done

if [ ! -x /usr/lib/ledra-qvd/qvd-servidor ]; then
  echo "ci-pacote: the package carries no qvd-servidor yet: its unit is not verified"
elif command -v systemd-analyze >/dev/null; then
  # Offline: no systemd need run. Every complaint about the unit fails.
  if ! out=$(systemd-analyze verify "$unit" 2>&1) || [ -n "$out" ]; then
    echo "$out" >&2
    fail "systemd-analyze verify found fault with $unit"
  fi
  echo "ci-pacote: systemd-analyze verify: the unit is sound"
fi

# Each program the package carries runs through its link.
for program in qvd-critica qvd-lote qvd-servidor; do
  if [ -e "/usr/lib/ledra-qvd/$program" ]; then
    [ "$(readlink "/usr/bin/$program")" = "../lib/ledra-qvd/$program" ] || fail "/usr/bin/$program is no link to the program"
    version=$("/usr/bin/$program" --version) || fail "$program --version failed"
    echo "ci-pacote: $version"
  fi
done

# The installed command line finds its catalogue beside itself, through
# its link in /usr/bin.
examples=$BUILD_DIR/bin/examples
status=0
/usr/bin/qvd-critica --tipo 0 --ativos "$examples/AT_SOB.DBF" --saidas "$examples/SA_SOB.DBF" \
  --relatorio "$work/cli.txt" >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "the installed qvd-critica ended with status $status on the survival example (1 expected)"

if [ ! -x /usr/lib/ledra-qvd/qvd-servidor ]; then
  echo "ci-pacote: the package carries no qvd-servidor yet: the service is not started"
else
  user=$(sed -n 's/^User=//p' "$unit")
  exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
  [ -n "$user" ] && [ -n "$exec_start" ] || fail "the unit names no User or no ExecStart"
  # The unit's command exactly, but for its port: any free one, so that a
  # service already on 8080 does not stand in for this one.
  read -r -a command <<<"${exec_start/127.0.0.1:8080/127.0.0.1:0}"
  setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs -- "${command[@]}" \
    >"$work/servidor.log" 2>&1 &
  server_pid=$!
  url=""
  for _ in $(seq 1 100); do
    url=$(sed -n 's/^qvd-servidor: ouvindo em \(http:[^ ]*\).*/\1/p' "$work/servidor.log")
    [ -n "$url" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$url" ] || { cat "$work/servidor.log" >&2; fail "the server did not say where it listens"; }
  echo "ci-pacote: qvd-servidor as $user at $url"

  health=$(curl -fsS "$url/saude") || fail "GET /saude failed"
  [ "$(python3 -c 'import json,sys; print(json.load(sys.stdin)["estado"])' <<<"$health")" = ok ] \
    || fail "GET /saude answered $health"
  answer=$(curl -sS -o "$work/resposta.json" -w '%{http_code}' -F tipo=0 \
    -F "ativos=@$examples/AT_SOB.DBF" -F "saidas=@$examples/SA_SOB.DBF" "$url/api/v1/criticas") \
    || fail "POST /api/v1/criticas failed"
  [ "$answer" = 201 ] || { cat "$work/resposta.json" >&2; fail "POST /api/v1/criticas answered $answer"; }
  report=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["statusSaida"] == 1, d["statusSaida"]; print(d["links"]["relatorio"])' \
    "$work/resposta.json") || fail "the upload's answer is not the survival example's summary"
  curl -fsS -o "$work/servidor.txt" "$url$report" || fail "GET $report failed"
  # The service's report is the installed command line's, but for the
  # clock's lines and the files' folders.
  same() { LC_ALL=C sed -e '/^In.*cio do processamento: /d' -e '/^Fim do processamento: /d' -e 's#^Arquivo: .*/#Arquivo: #' "$1"; }
  cmp -s <(same "$work/cli.txt") <(same "$work/servidor.txt") || fail "the service's report is not the command line's"

  kill -TERM "$server_pid"
  status=0
  wait "$server_pid" || status=$?
  server_pid=""
  [ "$status" = 0 ] || { cat "$work/servidor.log" >&2; fail "the server ended with status $status on SIGTERM"; }
  echo "ci-pacote: the service answered /saude and one upload, and stopped on SIGTERM"
fi

$SUDO apt-get purge -y -qq ledra-qvd >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge ledra-qvd failed"; }
! getent passwd ledra-qvd >/dev/null || fail "the purge left the user ledra-qvd"
[ ! -e /var/lib/ledra-qvd ] || fail "the purge left /var/lib/ledra-qvd"
[ ! -e /usr/lib/ledra-qvd ] || fail "the purge left /usr/lib/ledra-qvd"
[ ! -e /usr/bin/qvd-critica ] || fail "the purge left /usr/bin/qvd-critica"
echo "ci-pacote: installed, checked and purged"
