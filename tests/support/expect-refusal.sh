#!/bin/sh
# Runs a command-line tool that must refuse its arguments: exit code 2, exactly one line on
# stderr, and no output file.
# usage: expect-refusal.sh OUTPUT_FILE COMMAND [ARGUMENTS...]
output="$1"
shift
rm -f "$output"
errors="$(mktemp)"
"$@" 2>"$errors" >/dev/null
code=$?
lines=$(wc -l <"$errors")
cat "$errors"
rm -f "$errors"
[ "$code" -eq 2 ] || { echo "exit code $code, expected 2"; exit 1; }
[ "$lines" -eq 1 ] || { echo "$lines lines on stderr, expected 1"; exit 1; }
[ ! -e "$output" ] || { echo "$output was written"; exit 1; }
