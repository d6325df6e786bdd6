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
# Another apt holds the package lists while $work/held exists; $work/broken makes every run fail.
stub apt-get "echo \"frontend=\${DEBIAN_FRONTEND:-} \$*\" >>'$log'
if [[ \" \$* \" == *' update '* && -e '$work/held' ]]; then
  rm '$work/held'
  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)' >&2
  exit 100
fi
if [[ -e '$work/broken' ]]; then
  echo 'E: Unable to locate package libnothing-dev' >&2
  exit 100
fi"
stub sleep "echo slept >>'$work/sleeps'"

setup_status() {
  : >"$log"
  rm -f "$work/sleeps"
  local s=0
  PATH="$bin:/usr/bin:/bin" DEBIAN_FRONTEND= "$setup" "$@" >"$work/out" 2>&1 || s=$?
  echo "$s"
}
run_setup() {
  [[ $(setup_status "$@") -eq 0 ]] || fail "scripts/setup $* failed: $(cat "$work/out")"
  [[ $(grep -c ' install ' "$log") -eq 1 ]] || fail "expected one install: $(cat "$log")"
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

# Held lists are waited for, and the update tried again; other failures are not retried.
touch "$work/held"
run_setup --with-tests
[[ $(grep -c ' update ' "$log") -eq 2 && -s "$work/sleeps" ]] ||
  fail "an update that found the lists locked was not tried again: $(cat "$log")"
grep -q 'waiting' "$work/out" || fail "the wait is not shown: $(cat "$work/out")"
touch "$work/broken"
[[ $(setup_status) -eq 1 ]] || fail "a failing apt-get did not fail the set-up"
[[ $(grep -c . "$log") -eq 1 && ! -e "$work/sleeps" ]] || fail "a plain failure was retried: $(cat "$log")"
grep -q 'libnothing-dev' "$work/out" || fail "apt's error is not shown: $(cat "$work/out")"
rm "$work/broken"

# What it installs is what it lists.
listed=$(PATH="$bin:/usr/bin:/bin" "$setup" --with-tests --list | tr '\n' ' ')
[[ $install == *" --no-install-recommends ${listed% }" ]] ||
  fail "--list prints '$listed', the install was '$install'"
echo "scripts/setup checks out"
