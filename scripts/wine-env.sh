# Sourced by the Windows scripts: where wine is and the prefix it runs in.
#
# The prefix (about 700 MB once booted) is kept out of the build folder, in
# the user's cache, one per cross tree, so two trees never share a wine
# server or the regional options the suites set:
#   ${XDG_CACHE_HOME:-~/.cache}/ledra-qvd/wine-<hash of the cross tree's path>
# QVD_WINEPREFIX names another. Removing it is safe; the next run boots a
# fresh one (about a minute).
#
# Needs: win_dir (the cross tree).

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ -z "${QVD_WINEPREFIX:-}" ]; then
  QVD_WINEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/ledra-qvd/wine-$(printf '%s' "$win_dir" | md5sum | cut -c1-12)
fi
export WINEPREFIX=$QVD_WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would stall.
export WINEDLLOVERRIDES="mscoree,mshtml="
# wine takes the user locale and the code page of Unix file names from the
# environment; only an installed UTF-8 locale gives UTF-8 names, and C.UTF-8
# is the one every system has (its user locale is en-US).
wine_env=(env -u LANG LC_ALL=C.UTF-8)

# Older versions of the scripts kept the prefix inside the cross tree.
if [ -d "$win_dir/wineprefix" ] && [ "$WINEPREFIX" != "$win_dir/wineprefix" ]; then
  WINEPREFIX=$win_dir/wineprefix "$wineserver" -k 2>/dev/null || true
  rm -rf "$win_dir/wineprefix"
fi

# Boots the prefix when it is new.
wine_boot() {
  if [ ! -f "$WINEPREFIX/.qvd-booted" ]; then
    mkdir -p "$WINEPREFIX"
    echo "== wine: booting a prefix in $WINEPREFIX (first run, about a minute)"
    "${wine_env[@]}" "$wine" wineboot -i >/dev/null 2>&1
    touch "$WINEPREFIX/.qvd-booted"
  fi
}
