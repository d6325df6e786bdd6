#!/usr/bin/env bash
# Runs scripts/setup against a package manager that records what it is asked, as a user with
# sudo on a machine where nothing is installed yet:
#   setup_test.sh SOURCE_DIR
set -euo pipefail
setup=$1/scripts/setup

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vexelon-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$work/bin
log=$work/apt.log
mkdir "$bin"
stub() {
  printf '#!/bin/bash\n%s\n' "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stub dpkg-query 'exit 1'
stub id '[[ $1 == -u ]] && echo 1000 || exec /usr/bin/id "$@"'
# As sudo's env_reset does: only assignments on its command line reach the command.
stub sudo 'vars=(); while [[ $1 == *=* ]]; do vars+=("$1"); shift; done
exec /usr/bin/env -i PATH="$PATH" "${vars[@]}" "$@"'
stub apt-get "echo \"frontend=\${DEBIAN_FRONTEND:-} \$*\" >>'$log'"

run_setup() {
  : >"$log"
  PATH="$bin:/usr/bin:/bin" DEBIAN_FRONTEND= "$setup" "$@" >/dev/null 2>&1 ||
    fail "scripts/setup $* failed"
  [[ $(grep -c . "$log") -eq 2 ]] || fail "expected an update and an install: $(cat "$log")"
  local line
  while read -r line; do
    [[ $line == "frontend=noninteractive "* ]] ||
      fail "apt-get ran without DEBIAN_FRONTEND=noninteractive: $line"
    [[ $line == *" -o DPkg::Lock::Timeout=600 "* ]] ||
      fail "apt-get does not wait for the package manager's lock: $line"
  done <"$log"
  install=$(grep ' install ' "$log") || fail "no apt-get install: $(cat "$log")"
}
has() { [[ " $install " == *" $1 "* ]]; }

run_setup
for p in cmake libturbojpeg0-dev libheif-dev; do has "$p" || fail "the build lacks $p"; done
for p in clang-format clang-tidy libgtest-dev lintian; do
  has "$p" && fail "$p is installed without --with-tests"
done

run_setup --with-tests
for p in cmake clang-format clang-tidy libgtest-dev lintian appstream; do
  has "$p" || fail "--with-tests does not install $p"
done

# What it installs is what it lists.
listed=$(PATH="$bin:/usr/bin:/bin" "$setup" --with-tests --list | tr '\n' ' ')
[[ $install == *" --no-install-recommends ${listed% }" ]] ||
  fail "--list prints '$listed', the install was '$install'"
echo "scripts/setup checks out"
