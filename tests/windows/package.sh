#!/usr/bin/env bash
# The Windows zip: cpack makes discsplit-<version>-win64.zip in the build folder; unpacked
# elsewhere, it holds both programs (without debugging sections), the README and the licence
# (with Windows line ends), and the command line runs under Wine from there, with nothing else
# beside it.
#
#   package.sh BUILD_DIR      (WINEPREFIX and the like come from scripts/test-windows.sh)
set -euo pipefail
build=$(cd "$1" && pwd)
fail() { echo "FAIL [package]: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP >/dev/null) || fail "cpack could not make the zip"
zip=$(ls "$build"/discsplit-*-win64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || fail "no discsplit-*-win64.zip in $build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip") || fail "$zip does not unpack"
folder="$work/$(basename "$zip" .zip)"
for file in discsplit.exe discsplit-cli.exe README.md LICENSE.txt; do
  [ -f "$folder/$file" ] || fail "$file is not in $(basename "$zip")"
done
listed=$(ls "$folder" | sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt README.md discsplit-cli.exe discsplit.exe " ] || fail "unexpected files: $listed"
# Readable in any Notepad: every line ends in CR LF.
for text in README.md LICENSE.txt; do
  lines=$(wc -l <"$folder/$text")
  crlf=$(grep -c $'\r$' "$folder/$text" || true)
  [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text has $crlf of $lines lines ending in CR LF"
done
# What only a debugger reads stays out of the zip.
for program in discsplit.exe discsplit-cli.exe; do
  if x86_64-w64-mingw32-objdump -h "$folder/$program" | grep -q '\.debug_'; then
    fail "$program in the zip carries debugging sections"
  fi
done

mkdir -p "$work/sample/one"
head -c 5000 /dev/urandom >"$work/sample/one/a.bin"
head -c 100 /dev/urandom >"$work/sample/b.txt"
out=$(cd "$folder" && LC_ALL=en_US.UTF-8 timeout 120 wine ./discsplit-cli.exe list "$(winepath -w "$work/sample")" --tsv 2>&1 </dev/null | tr -d '\r') ||
  fail "discsplit-cli.exe from the zip failed: $out"
# Names and sizes in KB; the kinds are in the code page's own text.
got=$(printf '%s\n' "$out" | cut -f2,3 | sort | tr '\t\n' ':;')
[ "$got" = "b.txt:2;one:6;" ] || fail "the listing from the zip was: $out"
echo "package: $(basename "$zip") holds $listed; its discsplit-cli.exe lists a folder" >&2
