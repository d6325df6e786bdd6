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
.SH KEYS
In the app, each key acts like a press on its control, and is refused when that press would be.
.TP
.B G
The generator panel; then \fB1\fR to \fB9\fR its buttons, in reading order.
.TP
.B S
The rendering-style panel.
.TP
.BR Right " / " Left
The next / previous style.
.TP
.B M
The mix modifier.
.TP
.B O
The outline modifier.
.TP
.B P
Pen or gum.
.TP
.B C
Clear all points (twice within 4 seconds when there are more than 8).
.TP
.BR L " or " Ctrl+O
Open a photo or a project.
.TP
.B T
Take a photo with the camera.
.TP
.B Escape
Close the open panel.
.TP
.B Ctrl+Z
Undo the last change of the artwork (a two-finger tap on a touch screen).
.TP
.BR Ctrl+Shift+Z " or " Ctrl+Y
Redo it (a three-finger tap).
.TP
.B 0
Fit the picture to the window again (as a double click on it does).
.TP
.BR "Ctrl +" " / " "Ctrl \-"
Zoom in / out about the middle of the window.
.TP
.B Space
Held: show the photo in place of the art.
.TP
.B Ctrl+S
Save the work as a project (\fIFILE\fR.vexelon): the first time for a photo through the desktop's
save chooser, then to the same file.
.TP
.BR F1 " or " ?
Show the keys.
.TP
.B F11
Full screen on and off.
.PP
In the picker the arrows, \fBPage Up\fR / \fBPage Down\fR, \fBHome\fR and \fBEnd\fR move,
\fBReturn\fR picks and \fBEscape\fR closes; in the camera screen \fBSpace\fR takes the photo.
.SH FILES
.TP
.I $XDG_CONFIG_HOME/vexelon/Vexelon.json
The settings store (\fI~/.config/vexelon/Vexelon.json\fR; \fBVEXELON_CONFIG_DIR\fR moves it): the
setting \fBexport_folder\fR, and the state kept between runs, the PDF export counter and whether
the guided tour was seen. A damaged one is set aside as \fIVexelon.json.corrupt\-\fRtime and
Vexelon starts afresh.
.TP
.I <pictures>/Vexelon/Vexelon_<date>_<time>.jpg
Pictures the app saves, in the pictures folder (\fBxdg\-user\-dir PICTURES\fR, else
\fI~/Pictures\fR); never over an existing file.
.TP
.I <documents>/Vexelon/Vexelon_EXPORT_<n>.zip
The app's PDF exports, in the documents folder (\fBxdg\-user\-dir DOCUMENTS\fR, else
\fI~/Documents\fR), unless \fBexport_folder\fR names another.
.SH EXAMPLES
.TP
.B vexelon photo.jpg
Open the app with a photo.
.TP
.B vexelon render photo.jpg \-\-generator canny \-\-style \(dqSTAINED GLASS WHITE\(dq \-o art.png
The full-size picture of a photo in one style.
.TP
.B vexelon render *.jpg \-\-generator fractal \-\-out\-dir art \-\-format jpg \-\-quality 85 \-j 4
A folder of JPEG pictures, four photos at a time.
.TP
.B vexelon render \- \-\-generator random \-o \- < photo.heic > art.png
From standard input to standard output.
.TP
.B vexelon render photo.webp \-\-generator slice \-\-setting 7 \-\-pdf ~/Documents
The vector PDF, zipped, under the export counter's name.
.TP
.B vexelon sites photo.jpg \-\-generator squares \-\-seed 1 | vexelon triangulate
The sites a generator places, then their triangles and colours, as JSON.
.SH EXIT STATUS
0 on success; 1 when the app cannot start or a photo of a batch failed; 2 for an error in the
input, with one line naming the file and the problem.
ROFF
} >"$out.tmp"
mv "$out.tmp" "$out"
