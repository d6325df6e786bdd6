#!/usr/bin/env bash
# The command line linked alone runs, and holds no code of the shell, the widgets, the services,
# the display tree or the window.
#   cli_links_alone_test.sh PROGRAM
set -euo pipefail
program=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$program" --version | grep -q '^vexelon ' || fail "$program --version did not answer"
above=$(nm -C --defined-only "$program" |
  grep -E ' vexelon::(Vexelon|Console|SharePanelUI|IntroHelperModule|AssetLibrary|Services|DesktopServices|DesktopGallery|Stage|DisplayObject|TweenEngine|Window)\b' || true)
[[ -z $above ]] || fail "the command line links code above its layers:
$(head -20 <<<"$above")"
echo "the command line links the engine and the platform only"
