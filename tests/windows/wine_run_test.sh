#!/usr/bin/env bash
# scripts/wine-run with a stand-in for Wine: which ends of a program it starts once more. A start
# Wine lost before the program could report is made again; a start that reported a failure is
# never made again, whatever status Wine ended it with, so a failing test cannot pass the second
# time round.
#   wine_run_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in runs the shell snippet for its Nth start (start.N) and counts its starts.
cat >"$work/wine" <<'EOF'
#!/usr/bin/env bash
dir=$(dirname "$0")
starts=$(( $(cat "$dir/starts") + 1 ))
echo "$starts" >"$dir/starts"
. "$dir/start.$starts"
EOF
chmod +x "$work/wine"
# A prefix that counts as made, so that nothing is started to make it.
mkdir -p "$work/prefix"
touch "$work/prefix/.skrivo-ready"

failures=0
# NAME FIRST-START SECOND-START EXPECTED-STATUS EXPECTED-STARTS
while IFS='|' read -r name first second want_status want_starts; do
  [ -n "$name" ] || continue
  echo 0 >"$work/starts"
  echo "$first" >"$work/start.1"
  echo "$second" >"$work/start.2"
  status=0
  SKRIVO_WINE=$work/wine SKRIVO_WINEPREFIX=$work/prefix "$root/scripts/wine-run" program.exe \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
  starts=$(cat "$work/starts")
  if [ "$status" = "$want_status" ] && [ "$starts" = "$want_starts" ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name: status $status after $starts start(s), expected $want_status after $want_starts" >&2
    sed 's/^/  out: /' "$work/out" >&2
    sed 's/^/  err: /' "$work/err" >&2
    failures=$((failures + 1))
  fi
done <<'EOF'
a pass is started once|echo '[  PASSED  ] 1 test.'; exit 0|exit 0|0|1
a failure it reported is started once|echo '[  FAILED  ] Suite.Case'; exit 1|exit 0|1|1
killed as it exits after a test failed: the failure stands|echo '[  FAILED  ] Suite.Case (12 ms)'; echo ' 1 FAILED TEST'; exit 137|echo '[  PASSED  ] 1 test.'; exit 0|137|1
killed as it exits after a script said FAILED on stderr|echo 'FAILED: uninstall' >&2; exit 137|exit 0|137|1
killed as it exits after it passed: started once more|echo '[  PASSED  ] 1 test.'; exit 137|echo '[  PASSED  ] 1 test.'; exit 0|0|2
ended at once without a word: started once more|exit 3|echo '[  PASSED  ] 1 test.'; exit 0|0|2
started once more and failing then: that failure stands|exit 3|echo '[  FAILED  ] Suite.Case'; exit 1|1|2
EOF

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
