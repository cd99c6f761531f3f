#!/usr/bin/env bash
# Builds the .deb with CPack, unpacks it into a throw-away root and runs what it installed: the
# command-line tool on an example, and the viewer offscreen until its window is up. The programs
# carry Debian's hardening, and the viewer, built without the updater, no network library.
set -euo pipefail
build_dir=$1 examples=$2 app_id=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FEHLER: $*" >&2; exit 1; }

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/kolvaro_"$version"-*_*.deb)
[ -f "${debs[0]}" ] || { ls "$work/out"; fail "kein kolvaro_${version}-*.deb"; }
deb=${debs[0]}

# shlibdeps found the shared libraries the two programs link.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libqpdf libpoppler-cpp libexpat1 libicu libssl3; do
  grep -q "$library" <<<"$depends" || fail "Depends nennt $library nicht"
done
if grep -q libcurl <<<"$depends"; then fail "Depends nennt libcurl: der Viewer ist mit dem Updater gebaut"; fi
[ "$(dpkg-deb -f "$deb" Package)" = kolvaro ] || fail "Paketname"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version"-* ]] || fail "Version"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
for file in usr/bin/kolvaro usr/bin/kolvaro-inspect \
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
    usr/share/doc/kolvaro/LICENSE usr/share/doc/kolvaro/THIRD-PARTY-NOTICES.txt \
    usr/share/doc/kolvaro/copyright usr/share/doc/kolvaro/changelog.Debian.gz \
    usr/share/man/man1/kolvaro.1.gz usr/share/man/man1/kolvaro-inspect.1.gz; do
  [ -f "$root/$file" ] || fail "$file fehlt im Paket"
done
for size in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$icon" ] || fail "Symbol $size fehlt"
  # Width and height of the PNG header, as four big-endian bytes each.
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] \
    || fail "Symbol $size hat die falsche Größe"
done
# Nothing of the build or source tree may be needed at run time: the icons, the licence and the
# notices are compiled in.
if readelf -d "$root/usr/bin/kolvaro" | grep -Eq 'RPATH|RUNPATH'; then fail "RPATH im Programm"; fi
if grep -a -q "$(dirname "$examples")" "$root/usr/bin/kolvaro"; then fail "Quellbaum im Programm genannt"; fi

# Debian's hardening (what lintian's hardening-* tags look for): full RELRO, bound at start,
# position-independent, the stack protector and FORTIFY's checked functions.
for program in kolvaro kolvaro-inspect; do
  binary=$root/usr/bin/$program
  readelf -h "$binary" | grep -Eq 'Type: +DYN' || fail "$program ist nicht positionsunabhängig (PIE)"
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program hat kein RELRO"
  readelf -dW "$binary" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$program bindet nicht beim Start (BIND_NOW)"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program ohne Stack-Schutz"
  grep -Eq '__[a-z0-9_]+_chk(@|$| )' <<<"$symbols" || fail "$program ohne FORTIFY-Funktionen"
done
if command -v lintian > /dev/null; then
  hardening=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E 'hardening-' || true)
  [ -z "$hardening" ] || { echo "$hardening"; fail "lintian bemängelt die Härtung"; }
fi

# The installed tool on an example.
out=$("$root/usr/bin/kolvaro-inspect" "$examples/rechnung-cii.xml")
grep -q '"format":"XRechnung (CII)"' <<<"$out" || { echo "$out"; fail "kolvaro-inspect"; }
[ "$("$root/usr/bin/kolvaro-inspect" --version)" = "kolvaro-inspect $version" ] || fail "--version"

# The installed viewer, offscreen, with its logs and settings in the throw-away folder. It runs
# until it is stopped; started means its drop folder exists and it is still running. A normal
# start writes nothing into the crash log.
mkdir -p "$work/tmp" "$work/home"
log="$work/home/.local/state/kolvaro/Absturz-Protokoll.txt"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp" \
  QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
  "$root/usr/bin/kolvaro" "$examples/rechnung-zugferd.pdf" > "$work/viewer.log" 2>&1 &
viewer=$!
for _ in $(seq 1 200); do
  compgen -G "$work/tmp/Kolvaro-Outlook-*" > /dev/null && break
  sleep 0.05
done
sleep 1
alive=yes
kill -0 "$viewer" 2>/dev/null || alive=no
kill "$viewer" 2>/dev/null || true
wait "$viewer" 2>/dev/null || true
[ "$alive" = yes ] || { cat "$work/viewer.log" "$log" 2>/dev/null; fail "der Viewer hat sich beendet"; }
[ ! -s "$log" ] || { cat "$log"; fail "Einträge im Absturz-Protokoll nach einem normalen Start"; }
# The manual page offers what the program has: options, and no update check in this build.
man_page=$(gzip -dc "$root/usr/share/man/man1/kolvaro.1.gz")
grep -q -- '-\\-help' <<<"$man_page" || fail "die Handbuchseite nennt --help nicht"
grep -q -- '-\\-version' <<<"$man_page" || fail "die Handbuchseite nennt --version nicht"
if grep -qi 'update' <<<"$man_page"; then fail "die Handbuchseite bietet Updates an"; fi
[ "$("$root/usr/bin/kolvaro" --version)" = "kolvaro $version" ] || fail "kolvaro --version"
echo "ok: $(basename "$deb")"
