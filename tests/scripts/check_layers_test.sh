#!/usr/bin/env bash
# scripts/check-layers against copies of the tree: the tree as it is passes, and each planted
# include that crosses a layer, or file that no layer holds, fails naming the file and the line.
#   check_layers_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
check=$source_dir/scripts/check-layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$check" "$source_dir" >/dev/null || fail "the tree as it is breaks its layers"

# file to plant into (under src/) | the line planted | what the report must say
cases=(
  'engine/Dizor.cpp|#include "shell/Vexelon.h"|engine/Dizor.cpp:1: includes shell/Vexelon.h'
  'camera/EXIFO.cpp|#include "ui/Console.h"|camera/EXIFO.cpp:1: includes ui/Console.h'
  'renderers/PDFExport.cpp|#include "platform/store/SettingsStore.h"|renderers/PDFExport.cpp:1: includes platform/store/SettingsStore.h'
  'platform/vector/Graphics.h|#include "triangulation/Triangle.h"|platform/vector/Graphics.h:1: includes triangulation/Triangle.h'
  'platform/base/File.cpp|#include "platform/raster/BitmapData.h"|platform/base/File.cpp:1: includes platform/raster/BitmapData.h'
  'ui/IntroHelperModule.cpp|#include "shell/Vexelon.h"|ui/IntroHelperModule.cpp:1: includes shell/Vexelon.h'
  'cli/Cli.cpp|#include "ui/Console.h"|cli/Cli.cpp:1: includes ui/Console.h'
  'cli/Cli.cpp|#include "platform/services/Services.h"|cli/Cli.cpp:1: includes platform/services/Services.h'
  'generators/Generator.cpp|  #  include <cairo.h>|generators/Generator.cpp:1: includes the third-party header <cairo.h>'
  'Stray.cpp|int stray;|Stray.cpp: a source file at the root of src/ belongs to no layer'
  'newlayer/Thing.cpp|int thing;|newlayer/Thing.cpp: the folder newlayer has no row'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$c"
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$source_dir/src" "$work/tree/src"
  target=$work/tree/src/$file
  mkdir -p "$(dirname "$target")"
  if [[ -f "$target" ]]; then
    { echo "$line"; cat "$target"; } >"$target.new"
    mv "$target.new" "$target"
  else
    echo "$line" >"$target"
  fi
  if out=$("$check" "$work/tree" 2>&1); then
    fail "planting '$line' in $file passed: $out"
  fi
  grep -qF "$expected" <<<"$out" || fail "planting '$line' in $file reported: $out"
  [[ $(grep -vc '^check-layers:' <<<"$out") -eq 1 ]] || fail "one planted break gave more lines: $out"
done
echo "check-layers catches every planted break"
