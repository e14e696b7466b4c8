#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks what an
# installing engineer gets: control fields, file list, a runnable batch
# command, a valid desktop entry and a manual page that matches --help.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/tubalis_*.deb)

info=$(dpkg-deb -I "$deb")
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tubalis ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version $(field Version) is not $version"
depends=$(field Depends)
# libzip and libxlsxwriter are opened by the programs, not linked: only the
# listed dependency brings them.
for need in libqt6widgets6 libqt6core6 libuemf0 fonts-liberation qt6-qpa-plugins \
            libzip libxlsxwriter; do
  [[ $depends == *"$need"* ]] || fail "Depends lacks $need: $depends"
done
# cairo, which draws the excavation sheets, likewise.
[[ $depends == *libcairo2* ]] || fail "Depends lacks libcairo2: $depends"
[[ -n $(field Description) ]] || fail "no description"
[[ $(dpkg-deb -f "$deb" Description | wc -l) -ge 3 ]] || fail "long description missing"
grep -q 'Installed-Size' <<<"$info" || fail "no Installed-Size"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/tubalis ./usr/bin/tubalis-batch \
            ./usr/share/applications/tubalis.desktop \
            ./usr/share/icons/hicolor/scalable/apps/tubalis.svg \
            ./usr/share/doc/tubalis/examples/rura.txt \
            ./usr/share/doc/tubalis/examples/raport.csv \
            ./usr/share/doc/tubalis/examples/rura-2022.txt \
            ./usr/share/man/man1/tubalis-batch.1; do
  grep -qxF "$path" <<<"$files" || grep -qxF "$path.gz" <<<"$files" || fail "package lacks $path"
done

# The packaged batch command runs and computes the packaged example.
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/tubalis-batch" --help >"$work/help.txt" || fail "--help failed"
cp "$work/root/usr/share/doc/tubalis/examples/rura.txt" "$work/rura.txt"
"$work/root/usr/bin/tubalis-batch" "$work/rura.txt" >/dev/null || fail "example not computed"
[[ -s "$work/rura2.wmf" ]] || fail "example charts not written"
cp "$work/root/usr/share/doc/tubalis/examples/raport.csv" "$work/raport.csv"
"$work/root/usr/bin/tubalis-batch" "$work/raport.csv" >/dev/null || fail "example tally not computed"
[[ -s "$work/raport.wyn" ]] || fail "example tally's listing not written"
# The example's earlier run compares with it.
"$work/root/usr/bin/tubalis-batch" --previous "$work/root/usr/share/doc/tubalis/examples/rura-2022.txt" \
  --years 4 "$work/rura.txt" | grep -q "wad sparowanych 44, nowych 2" || fail "example runs not compared"

desktop-file-validate "$work/root/usr/share/applications/tubalis.desktop" ||
  fail "desktop entry does not validate"

# Every option of --help is in the manual page, and the other way round.
man_page=$(ls "$work"/root/usr/share/man/man1/tubalis-batch.1*)
[[ $man_page == *.gz ]] && man_text=$(zcat "$man_page") || man_text=$(cat "$man_page")
help_opts=$(grep -o -- '--[a-z]\+' "$work/help.txt" | sort -u)
man_opts=$(grep -o -- '\\-\\-[a-z]\+' <<<"$man_text" | sed 's/\\//g' | sort -u)
[[ "$help_opts" == "$man_opts" ]] ||
  fail "options differ: help [$help_opts] man [$man_opts]"
grep -q "$version" <<<"$man_text" || fail "manual page does not carry the version"
echo "package $(basename "$deb") checked"
