#!/bin/sh
# ornix with ORNIX_PROVER=ipc and =actor proves a file through oxvm in dev mode, and
# verify-file accepts each receipt with the input's SHA-256 as the journal.
set -eu
ornix=$1
oxvm=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'hello' > "$dir/in"
hash=2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824
for kind in ipc actor; do
  ORNIX_SERVER_PATH=$oxvm ORNIX_PROVER=$kind ORNIX_DEV_MODE=1 "$ornix" prove-file "$dir/in" "$dir/$kind.receipt" > "$dir/$kind.out" 2>/dev/null
  grep -q "journal: $hash" "$dir/$kind.out"
  ORNIX_DEV_MODE=1 "$ornix" verify-file "$dir/$kind.receipt" $hash 2>/dev/null | grep -q "journal_match: true"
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
echo ok
