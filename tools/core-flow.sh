#!/bin/sh
# Runs the account road through the real core against a service on 127.0.0.1:PORT:
# connect -> state -> lookup "serendipity" in the notebook the state chose -> add_word.
#
#   tools/core-flow.sh PORT DIR
#
# DIR is the tool's configuration folder (settings and session; created when missing). Each
# step prints one line to stdout, "NAME: RESULT-JSON" or "NAME failed: TEXT"; the first failed
# step ends the run with exit status 1. Events and diagnostics of the tool go to stderr.
# The tool is $SKRIVO_CORE, else skrivo-core on PATH, else the newest build under build/.
set -u

if [ $# -ne 2 ]; then
  echo "usage: $0 PORT DIR" >&2
  exit 2
fi
port=$1
dir=$2

core=${SKRIVO_CORE:-}
if [ -z "$core" ]; then
  if command -v skrivo-core >/dev/null 2>&1; then
    core=skrivo-core
  else
    core=$(ls -t "$(dirname "$0")"/../build/*/tools/skrivo-core 2>/dev/null | head -n 1)
  fi
fi
if [ -z "$core" ]; then
  echo "$0: no skrivo-core found; build the target skrivo_core_cli or set SKRIVO_CORE" >&2
  exit 2
fi

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# step NAME COMMAND [JSON-ARGS]: runs one command, prints its line, sets $result.
step() {
  name=$1
  shift
  if result=$("$core" --api-origin "http://127.0.0.1:$port" --config "$dir" "$@" 2>"$errors"); then
    grep '^event ' "$errors" >&2
    echo "$name: $result"
  else
    grep -v '^event ' "$errors" | sed '$d' >&2
    grep '^event ' "$errors" >&2
    echo "$name failed: $(tail -n 1 "$errors")"
    exit 1
  fi
}

step connect connect
step state state
notebook=$(printf '%s\n' "$result" | sed -n 's/.*"notebookId":"\([0-9A-Z]\{26\}\)".*/\1/p')
if [ -z "$notebook" ]; then
  echo "state failed: no notebook chosen"
  exit 1
fi
step lookup lookup "{\"notebookId\":\"$notebook\",\"headword\":\"serendipity\",\"hint\":\"It was pure serendipity.\"}"
step add_word add_word "{\"notebookId\":\"$notebook\",\"word\":{\"headword\":\"serendipity\",\"memo\":\"Added by core-flow.sh\"}}"
