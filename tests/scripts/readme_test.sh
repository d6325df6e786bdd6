#!/usr/bin/env bash
# The README against the repository: every package the set-up installs is in its table, and
# every file or folder of the repository it names is there.
#   readme_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
readme=$source_dir/README.md

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

table=$(grep '^| ' "$readme")
packages=$("$source_dir/scripts/setup" --with-tests --list)
[[ -n $packages ]] || fail "scripts/setup --list printed nothing"
for p in $packages; do
  grep -qF "\`$p\`" <<<"$table" || fail "the README's table of packages lacks $p"
done

# Paths into the repository's own folders, documents named by their file name, and the
# top-level files.
names=$(grep -oE '(^|[^A-Za-z0-9_/.~<>$-])(\.ci|scripts|src|tests|bench|cmake|data|fuzz)/[A-Za-z0-9_./-]*' "$readme" |
  sed -E 's/^[^.a-z]//'
grep -oE '\b[A-Za-z0-9_-]+\.md\b' "$readme"
grep -oE '`(LICENSE|\.clang-format|\.clang-tidy)`' "$readme" | tr -d '`')
[[ -n $names ]] || fail "found no file names in the README"
for name in $names; do
  [[ -e "$source_dir/$name" ]] || fail "the README names $name, which is not in the repository"
done
echo "README checks out"
