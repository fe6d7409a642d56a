#!/bin/sh
# The command line's own answers: --help names every option in the locale's language,
# --version the version, and a wrong command line gets the short form on stderr and status 2.
#   command_line.sh TILLO VERSION
set -eu
tillo=$1
version=$2
fail() {
  echo "FAIL: $*"
  exit 1
}
for lang in C de_DE.UTF-8 de_AT.UTF-8; do
  help=$(LANG=$lang LC_ALL=$lang "$tillo" --help) || fail "--help exits with $? under $lang"
  for option in --replay --headless --host --join --help --version; do
    echo "$help" | grep -q -- "$option" || fail "--help under $lang does not name $option"
  done
  case $lang in
    C) echo "$help" | grep -q "^usage: " || fail "--help under C is not in English" ;;
    *) echo "$help" | grep -q "^Aufruf: " || fail "--help under $lang is not in German" ;;
  esac
done
[ "$("$tillo" --version)" = "PLUVEN Tillo $version" ] || fail "--version says $("$tillo" --version)"
for wrong in --nope "--replay" "--headless" "--host 1 --join x" "--replay x --host"; do
  status=0
  # shellcheck disable=SC2086
  out=$(LANG=C "$tillo" $wrong 2>/dev/null) || status=$?
  # shellcheck disable=SC2086
  err=$(LANG=C "$tillo" $wrong 2>&1 >/dev/null) || true
  [ "$status" -eq 2 ] || fail "'tillo $wrong' exits with $status, not 2"
  [ -z "$out" ] || fail "'tillo $wrong' writes to stdout: $out"
  echo "$err" | grep -q "^usage: tillo " || fail "'tillo $wrong' gives no short help: $err"
  echo "$err" | grep -q -- "--help" || fail "'tillo $wrong' does not point to --help"
done
echo "the command line answers as it should"
