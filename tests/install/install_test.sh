#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks that what lands there is a desktop
# application that runs from that prefix alone:
#   install_test.sh BUILD_DIR SOURCE_DIR CMAKE VERSION "ICON SIZES"
set -euo pipefail
build=$1
source=$2
cmake=$3
version=$4
read -r -a sizes <<<"${5:-}"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
need() {
  command -v "$1" >/dev/null || fail "$1 is missing (package $2; run scripts/setup --with-tests)"
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream

unset DESTDIR  # the check needs the tree where --prefix puts it
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vexelon-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

app=app.vexelon.Vexelon
exe=$prefix/bin/vexelon
art=$prefix/share/vexelon/art
desktop=$prefix/share/applications/$app.desktop
man=$prefix/share/man/man1/vexelon.1.gz

[[ -x "$exe" ]] || fail "no program at $exe"

# Every piece of artwork the source has, and nothing else.
diff <(cd "$source/src/ass/art" && ls ./*.svg) <(cd "$art" && ls ./*.svg) >&2 ||
  fail "the installed artwork differs from src/ass/art"

[[ -f "$desktop" ]] || fail "no menu entry at $desktop"
desktop-file-validate "$desktop" || fail "$desktop does not validate"
for key in "Exec=vexelon %f" "Terminal=false" "Icon=$app" "StartupWMClass=$app" "Categories=Graphics;2DGraphics;RasterGraphics;"; do
  grep -qxF "$key" "$desktop" || fail "$desktop lacks $key"
done
grep -qx 'MimeType=.*image/jpeg;.*' "$desktop" || fail "$desktop does not offer to open JPEGs"

# The menu finds the icon by the entry's name for it.
[[ -f "$prefix/share/icons/hicolor/scalable/apps/$app.svg" ]] || fail "no scalable icon"
for size in "${sizes[@]}"; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png
  [[ -f "$png" ]] || fail "no $size pixel icon"
  # The signature, then IHDR's width and height, big-endian, at bytes 16-23.
  head=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [[ ${head:0:16} == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
  [[ $((16#${head:32:8})) -eq $size && $((16#${head:40:8})) -eq $size ]] ||
    fail "$png is not $size x $size"
done

metainfo=$prefix/share/metainfo/$app.metainfo.xml
status=0
validation=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || status=$?
[[ $status -eq 0 ]] && ! grep -qE '^[EW]: ' <<<"$validation" ||
  fail "the metainfo file does not validate: $validation"
for element in '<release version="'"$version"'"' '<content_rating type="oars-1.1"' \
  '<developer id="' '<launchable type="desktop-id">'"$app"'.desktop<' '<screenshot type="default"' \
  '<project_license>MIT<'; do
  grep -qF "$element" "$metainfo" || fail "the metainfo file lacks $element"
done
grep -qx 'Keywords=.*photo;.*' "$desktop" || fail "$desktop has no search keywords"

# The licence and the release history, as Debian keeps them.
copyright=$prefix/share/doc/vexelon/copyright
[[ -f "$copyright" ]] || fail "no copyright file at $copyright"
grep -qx 'License: Expat' "$copyright" || fail "$copyright does not name the MIT (Expat) licence"
grep -qF "$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
  fail "$copyright does not name the holder in LICENSE"
changelog=$prefix/share/doc/vexelon/changelog.gz
[[ $(gzip -dc "$changelog" | head -n 1) == "vexelon ($version) "* ]] ||
  fail "$changelog does not begin with version $version"

gzip -t "$man" || fail "$man is not a gzip file"
page=$(gzip -dc "$man")
grep -q '^\.TH VEXELON 1 ' <<<"$page" || fail "$man has no title"
for command in $("$exe" --help | awk '/^Subcommands:$/ { on = 1; next } /^$/ { on = 0 } on { print $1 }'); do
  grep -qx "\.SS $command" <<<"$page" || fail "$man does not describe $command"
done
for section in KEYS FILES EXAMPLES; do
  grep -qx "\.SH $section" <<<"$page" || fail "$man has no $section"
done
for named in Vexelon.json '<pictures>/Vexelon/' '<documents>/Vexelon/' F11 'vexelon render'; do
  grep -qF -- "$named" <<<"$page" || fail "$man does not name $named"
done
warnings=$(groff -man -Tutf8 -ww -z <<<"$page" 2>&1)
[[ -z $warnings ]] || fail "$man has groff warnings: $warnings"

# From here the program runs as a user would start it: no artwork folder named, no display.
run() {
  env -u VEXELON_ASSET_DIR -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$exe" "$@" 2>&1
}
[[ $(run --version | head -n 1) == "vexelon $version" ]] || fail "vexelon --version does not print $version"
styles=$(run styles) || fail "vexelon styles failed"
[[ $styles == *"STAINED GLASS WHITE"* ]] || fail "vexelon styles does not list the styles"

# The app checks all its artwork before it opens a window, so reaching the window shows that
# the artwork was found...
status=0
out=$(run) || status=$?
[[ $status -eq 1 && $out == *"cannot open a window"* ]] ||
  fail "vexelon without a display: status $status, $out"
# ...and without it, the error names the installed folder, not the source tree.
rm "$art"/*.svg
status=0
out=$(run) || status=$?
[[ $status -eq 1 && $out == *"cannot load the artwork"*"$art/"* ]] ||
  fail "vexelon does not look for its artwork in $art: status $status, $out"
echo "installed tree at $prefix checks out"
