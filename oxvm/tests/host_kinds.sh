#!/bin/sh
# ornix with ORNIX_PROVER=ipc and =actor proves a file through oxvm in dev mode, and
# verify-file accepts each receipt with the input's SHA-256 as the journal; ornix stops as it
# should when a server cannot be found or hands back a journal that does not decode.
set -eu
ornix=$1
oxvm=$2
stand_in=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'hello' > "$dir/in"
hash=2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824
for kind in ipc actor; do
  ORNIX_SERVER_PATH=$oxvm ORNIX_PROVER=$kind ORNIX_DEV_MODE=1 "$ornix" prove-file "$dir/in" "$dir/$kind.receipt" > "$dir/$kind.out" 2>/dev/null
  grep -q "journal: $hash" "$dir/$kind.out"
  ORNIX_DEV_MODE=1 "$ornix" verify-file "$dir/$kind.receipt" $hash 2>/dev/null | grep -q "journal_match: true"
done
# An empty ORNIX_PPROF_OUT is no setting under every kind: the proof succeeds and no profile is
# written (only the receipt appears in the run's directory).
for kind in local ipc; do
  mkdir "$dir/empty-profile-$kind"
  status=0
  (cd "$dir/empty-profile-$kind" && ORNIX_PPROF_OUT= ORNIX_SERVER_PATH=$oxvm ORNIX_PROVER=$kind ORNIX_DEV_MODE=1 \
    "$ornix" prove-file "$dir/in" receipt > out 2> err) || status=$?
  [ "$status" = 0 ] || { echo "empty ORNIX_PPROF_OUT under $kind: status $status"; cat "$dir/empty-profile-$kind/err"; exit 1; }
  grep -q "journal: $hash" "$dir/empty-profile-$kind/out"
  left=$(ls -A "$dir/empty-profile-$kind" | tr '\n' ' ')
  [ "$left" = "err out receipt " ] || { echo "empty ORNIX_PPROF_OUT under $kind left: $left"; exit 1; }
done
# A server that cannot be found: "actor" stops at once, "ipc" fails its prove.
status=0
ORNIX_SERVER_PATH=/nonexistent ORNIX_HOME="$dir/home" PATH=/nonexistent ORNIX_PROVER=actor ORNIX_DEV_MODE=1 \
  "$ornix" 2>"$dir/err" >/dev/null || status=$?
[ "$status" = 101 ]
grep -q 'Could not launch "oxvm"' "$dir/err"
status=0
ORNIX_SERVER_PATH=/nonexistent ORNIX_HOME="$dir/home" PATH=/nonexistent ORNIX_PROVER=ipc ORNIX_DEV_MODE=1 \
  "$ornix" 2>"$dir/err" >/dev/null || status=$?
[ "$status" = 1 ]
grep -q "PROVE FAILED: No such file or directory" "$dir/err"
# An "actor" server whose receipt has a journal that does not decode: a fatal stop, after which
# neither the server nor the process it started lives on (that one holds ornix's output).
status=0
ORNIX_SERVER_PATH=$stand_in ORNIX_STAND_IN_MODE=rpc_bad_journal ORNIX_STAND_IN_PID_FILE="$dir/sleep.pid" \
  ORNIX_PROVER=actor "$ornix" >"$dir/out" 2>"$dir/err" || status=$?
[ "$status" = 101 ]
grep -q "journal decode failed" "$dir/err"
sleeper=$(cat "$dir/sleep.pid")
gone() { ! [ -e "/proc/$1" ] || grep -q '^[0-9]* (.*) Z' "/proc/$1/stat"; }
tries=0
while ! gone "$sleeper"; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { echo "the server's process $sleeper outlived ornix"; exit 1; }
  sleep 0.1
done
echo ok
