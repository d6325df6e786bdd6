#!/usr/bin/env bash
# Writes the man page from the program's own help, so the two never disagree:
# cmake/manpage.sh VEXELON VERSION OUT.1
set -euo pipefail
exe=$1
version=$2
out=$3

# One help text as roff. Lines before "Usage:" are the description; "Word:" lines head a list;
# an indented line is a list entry, its text after a gap of two spaces or more, or on the deeper
# indented lines that follow. Every subcommand repeats the two help flags: they are left out.
to_roff() {
  awk -v skip_help="$1" '
    function esc(s) {
      gsub(/\\/, "\\e", s)
      gsub(/-/, "\\-", s)
      return s
    }
    function line(s) {
      if (s ~ /^[.\x27]/) s = "\\&" s
      print s
    }
    # A heading waits for its first entry, so that one whose entries were all left out goes too.
    function heading() {
      if (pending != "") {
        print ".PP"
        line("\\fB" esc(pending) "\\fR")
      }
      pending = ""
    }
    function flush() {
      if (term != "") {
        heading()
        print ".TP"
        line("\\fB" esc(term) "\\fR")
        if (text != "") line(esc(text))
      }
      term = ""
      text = ""
    }
    /^Usage: / {
      flush()
      sub(/^Usage: /, "")
      print ".PP"
      line("\\fBUsage:\\fR " esc($0))
      next
    }
    /^$/ { flush(); next }
    /^[^ ].*:$/ {
      flush()
      pending = $0
      next
    }
    /^    / {
      sub(/^ +/, "")
      text = text == "" ? $0 : text " " $0
      next
    }
    /^  [^ ]/ {
      flush()
      sub(/^ +/, "")
      gap = match($0, /  +/)
      if (gap) {
        term = substr($0, 1, RSTART - 1)
        text = substr($0, RSTART + RLENGTH)
      } else {
        term = $0
      }
      if (skip_help && (term == "-h,--help" || term == "--help-all")) term = ""
      next
    }
    {
      flush()
      pending = ""
      print ".PP"
      line(esc($0))
    }
    END { flush() }
  '
}

main_help=$("$exe" --help)
# The subcommands, as the main help lists them.
mapfile -t commands < <(printf '%s\n' "$main_help" |
  awk '/^Subcommands:$/ { on = 1; next } /^$/ { on = 0 } on && /^  [^ ]/ { print $1 }')
[[ ${#commands[@]} -gt 0 ]] || { echo "manpage: no subcommands in $exe --help" >&2; exit 1; }

date=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%d)
{
  echo ".TH VEXELON 1 \"$date\" \"vexelon $version\" \"User Commands\""
  echo ".SH NAME"
  echo "vexelon \\- turn photos into triangle art"
  echo ".SH SYNOPSIS"
  echo ".B vexelon"
  echo "[\\fIOPTIONS\\fR] [\\fIPHOTO\\fR]"
  echo ".br"
  echo ".B vexelon"
  echo "\\fICOMMAND\\fR [\\fIOPTIONS\\fR] ..."
  echo ".SH DESCRIPTION"
  # The subcommands get a section of their own below, so the main help's list is left out.
  printf '%s\n' "$main_help" | awk '/^Subcommands:$/ { on = 1 } on && /^$/ { on = 0; next } !on' |
    to_roff 0
  echo ".SH COMMANDS"
  for c in "${commands[@]}"; do
    echo ".SS $c"
    "$exe" "$c" --help | to_roff 1
  done
  cat <<'ROFF'
.SH ENVIRONMENT
.TP
.B VEXELON_ASSET_DIR
The folder of the app's artwork, instead of the one installed with the program.
.TP
.B VEXELON_CONFIG_DIR
The folder of the settings store, instead of \fI$XDG_CONFIG_HOME/vexelon\fR
(\fI~/.config/vexelon\fR).
.TP
.B SDL_VIDEODRIVER
Set to \fBoffscreen\fR to run the app without a display, with \fB\-\-exit\-after\-frames\fR.
.SH EXIT STATUS
0 on success; 1 when the app cannot start or a photo of a batch failed; 2 for an error in the
input, with one line naming the file and the problem.
ROFF
} >"$out.tmp"
mv "$out.tmp" "$out"
