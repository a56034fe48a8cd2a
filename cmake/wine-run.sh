#!/bin/sh
# Runs a Windows program under Wine for CTest and gtest discovery: wine-run.sh PROGRAM [ARGS...]
# The program's output goes to a file first and is passed on once the program has ended.
# Why not straight to CTest's pipe: Wine gives every console program that is started without a
# console (CREATE_NO_WINDOW, as the tests and the client do) a conhost.exe of its own, which
# inherits the starting process's Unix standard output. Now and then one of them outlives its
# program; it then holds CTest's pipe open, and CTest waits for ever for a test that has ended.
# A lingering conhost may keep the file; nobody waits for that.
set -u
out=$(mktemp "${TMPDIR:-/tmp}/quibex-wine-run.XXXXXX")
status=0
wine "$@" >"$out" 2>&1 || status=$?
cat "$out"
rm -f "$out"
exit $status
