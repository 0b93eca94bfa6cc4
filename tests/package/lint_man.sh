#!/bin/sh
# A man page passes when mandoc -Tlint has nothing to say about it, not even
# a style note. 77 (skipped) without mandoc.
command -v mandoc >/dev/null 2>&1 || { echo "mandoc is not installed (tools/deps.sh installs it)"; exit 77; }
out=$(mandoc -Tlint "$1" 2>&1)
status=$?
[ -n "$out" ] && printf '%s\n' "$out"
[ $status -eq 0 ] && [ -z "$out" ]
