#!/bin/sh
# refused_outputs.sh <tool> <case>...
# Runs a build-time tool at output targets it cannot write, each case in a fresh directory D:
# the run must fail with status 1, name the failing file and the reason on stderr, and leave D
# as it found it (no output, no temporary file, links still links), so that the build cannot
# take any of it as current. The long generators check their targets before their work starts,
# so each case ends at once; a run still going after 60 s (a tool that reads a device, say)
# is ended and fails its case rather than holding the suite.
# A case is "<links>|<arguments>|<message>":
#   <links>      entries made in D as symbolic links to /dev/full (space-separated, may be empty)
#   <arguments>  the tool's arguments, with @ standing for D
#   <message>    a text the tool's stderr must hold, with @ standing for D
set -eu
tool=$1
shift
root=$(mktemp -d)
# The directory goes on every way out: exit, and the signals that end a test run.
trap 'rm -rf "$root"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "$tool, case \"$1\": $2" >&2
  sed 's/^/  stderr: /' "$root/err" >&2
  exit 1
}

run_case() {
  d=$root/$n
  mkdir "$d"
  links=${1%%|*}
  rest=${1#*|}
  args=$(printf '%s' "${rest%%|*}" | sed "s|@|$d|g")
  message=$(printf '%s' "${rest#*|}" | sed "s|@|$d|g")
  for l in $links; do ln -s /dev/full "$d/$l"; done
  before=$(ls -AF "$d")
  status=0
  # The arguments are split at spaces: the case texts and mktemp's directory hold none.
  # --foreground: the tool stays in this job's process group, so Ctrl-C reaches it.
  timeout --foreground --kill-after=5 60 "$tool" $args >"$root/out" 2>"$root/err" </dev/null || status=$?
  [ "$status" != 124 ] && [ "$status" != 137 ] || fail "$1" "still running after 60 s: ended"
  [ "$status" = 1 ] || fail "$1" "exit status $status, not 1"
  grep -qF -- "$message" "$root/err" || fail "$1" "stderr does not hold \"$message\""
  [ "$(ls -AF "$d")" = "$before" ] || fail "$1" "the directory holds $(ls -AF "$d" | tr '\n' ' ')"
  [ -c /dev/full ] || fail "$1" "/dev/full is no longer a device"
}

n=0
for c in "$@"; do
  n=$((n + 1))
  run_case "$c"
done
