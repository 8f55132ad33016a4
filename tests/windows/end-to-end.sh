#!/usr/bin/env bash
# End to end on Windows, under Wine: a real tree of awkward names is planned by
# discsplit-cli.exe through a drive letter, the saved batch file is run by Wine's cmd from
# another folder, and then every entry must be in its disc folder (or, where the plan leaves it
# out, in its place) with its bytes intact. A drive's root is planned and run the same way.
#
#   end-to-end.sh BUILD_DIR LOCALE ANSI_CODE_PAGE OEM_CODE_PAGE
#
# WINEPREFIX, LOCPATH and the like come from the caller (scripts/test-windows.sh); LOCALE
# (e.g. zh_CN.UTF-8) decides the code pages Wine runs with, which the caller names.
set -euo pipefail
build=$(cd "$1" && pwd)
locale=$2
acp=$3
oemcp=$4
cli="$build/cli/discsplit-cli.exe"
work="$build/e2e/cp$acp"
failures=0

fail() {
  echo "FAIL [cp$acp]: $*" >&2
  failures=$((failures + 1))
}
note() { echo "note [cp$acp]: $*" >&2; }

wine_run() {
  LC_ALL=$locale LANG=$locale timeout 300 wine "$@"
}

# Bytes of UTF-8 text in the ANSI code page, or failure when it has no exact form there.
to_ansi() { printf '%s' "$1" | iconv -f UTF-8 -t "CP$acp" 2>/dev/null; }
from_ansi() { iconv -f "CP$acp" -t UTF-8; }

# One line for each path under $1: path (with its disc folder taken off when $2 is "strip"),
# kind and content: a checksum for files up to 64 MiB, else size, inode and the first and last
# bytes; the target of a link.
snapshot() {
  local root=$1 mode=$2
  (
    cd "$root"
    find . -mindepth 1 -print0 | sort -z |
      while IFS= read -r -d '' path; do
        local shown=${path#./}
        if [ "$mode" = strip ] && [[ $shown =~ ^[0-9]{4}/(.+)$ ]]; then shown=${BASH_REMATCH[1]}; fi
        if [ "$mode" = strip ] && [[ $shown =~ ^[0-9]{4}$ ]]; then continue; fi
        if [ -L "$path" ]; then
          printf '%s\tlink\t%s\n' "$shown" "$(readlink "$path")"
        elif [ -d "$path" ]; then
          printf '%s\tfolder\n' "$shown"
        else
          local size
          size=$(stat -c %s "$path")
          if [ "$size" -le $((64 << 20)) ]; then
            printf '%s\tfile\t%s\n' "$shown" "$(sha256sum <"$path" | cut -c1-64)"
          else
            printf '%s\tfile\t%s %s %s %s\n' "$shown" "$size" "$(stat -c %i "$path")" \
              "$(head -c 8 "$path" | od -An -tx1 | tr -d ' \n')" \
              "$(tail -c 8 "$path" | od -An -tx1 | tr -d ' \n')"
          fi
        fi
      done | sort
  )
}

# KB an entry takes on a disc, every file rounded up to 2048-byte blocks; links are not
# followed (the only one here leads back up and must not be counted).
expected_kb() {
  find "$1" -type f -printf '%s\n' | awk '{ kb += 2 * int(($1 + 2047) / 2048) } END { print kb + 0 }'
}

sparse_file() {  # sparse_file PATH BYTES: marked at both ends so a copy would show
  truncate -s "$2" "$1"
  printf 'HEAD%04d' "$RANDOM" | dd of="$1" conv=notrunc status=none
  printf 'TAIL%04d' "$RANDOM" | dd of="$1" bs=1 seek=$(($2 - 8)) conv=notrunc status=none
}

random_file() { head -c "$2" /dev/urandom >"$1"; }

[ -n "${DISCSPLIT_E2E_KEEP:-}" ] || rm -rf "$work"
mkdir -p "$work/d/Media" "$work/e" "$work/elsewhere"
media="$work/d/Media"

# The tree. Names in UTF-8 on the Linux side; Wine shows them to the program in UTF-16.
random_file "$media/clip one.avi" 3000000
random_file "$media/100% real & more^!.txt" 2049
random_file "$media/a%PATH%b.bin" 1
random_file "$media/(paren) name.txt" 4096
: >"$media/empty file"
mkdir "$media/empty folder"
random_file "$media/.dotfile" 10
mkdir -p "$media/nested (1)/deeper & deeper"
random_file "$media/nested (1)/deeper & deeper/x%y%.dat" 70000
random_file "$media/nested (1)/a b" 5
ln -s .. "$media/nested (1)/back up"  # a loop: the walk must end
mkdir "$media/sys folder"
random_file "$media/sys folder/hidden.dat" 3000
random_file "$media/sys folder/system.dat" 1
random_file "$media/sys folder/plain.dat" 2049
random_file "$media/caf$(printf '\xc3\xa9') r$(printf '\xc3\xa9')sum$(printf '\xc3\xa9').txt" 777
mkdir "$media/数据乗"  # in GBK the last byte is 0x5C, a backslash
random_file "$media/数据乗/中文 文件.txt" 12345
random_file "$media/שלום.txt" 99  # Hebrew: in neither code page
sparse_file "$media/huge.iso" $(((4 << 30) + 12345))
sparse_file "$media/second.iso" $((1 << 30))
sparse_file "$media/too big.iso" $((5 << 30))  # fits on no disc

random_file "$work/e/r1.txt" 100
mkdir "$work/e/r dir"
random_file "$work/e/r dir/x" 5000

ln -sfn "$work/d" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$work/e" "$WINEPREFIX/dosdevices/e:"

wine_run cmd /c attrib +h +s 'D:\Media\sys folder\hidden.dat' >/dev/null
wine_run cmd /c attrib +s 'D:\Media\sys folder\system.dat' >/dev/null
attributes=$(wine_run cmd /c attrib 'D:\Media\sys folder\system.dat' | tr -d '\r')
case ${attributes%%[A-Z]:*} in *S*) ;; *) fail "attrib did not mark system.dat as a system file: $attributes" ;; esac

before=$(snapshot "$media" keep)

# --- plan through a drive letter ------------------------------------------------------------
set +e
# The warning is checked in English, whatever language the code page's locale brings.
(cd "$work/elsewhere" && export DISCSPLIT_LANG=en && wine_run "$cli" plan 'D:\Media' --script 'D:\plan.bat' --tsv) \
  >"$work/plan.tsv" 2>"$work/plan.err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "discsplit-cli plan exited with $status: $(cat "$work/plan.err")"
[ -f "$work/d/plan.bat" ] || { fail "no script saved"; exit 1; }
tr -d '\r' <"$work/plan.tsv" >"$work/plan.rows"

# Kind texts in the ANSI code page, or '?' for each character it cannot hold.
folder_kind=$(to_ansi "目录" || printf '??')
file_kind=$(to_ansi "文件" || printf '??')

declare -A disc_of kb_of kind_of
while IFS=$'\t' read -r kind name kb disc; do
  # The rows escape "\" as "\\" (a GBK name can end in byte 0x5C).
  utf8=$(printf '%s' "$name" | LC_ALL=C sed 's/\\\\/\\/g' | from_ansi)
  disc_of[$utf8]=$disc
  kb_of[$utf8]=$kb
  kind_of[$utf8]=$kind
done < <(LC_ALL=C grep -a $'\t' "$work/plan.rows")

unrepresentable=0
for path in "$media"/* "$media"/.dotfile; do
  name=${path##*/}
  if ! to_ansi "$name" >/dev/null; then
    unrepresentable=$((unrepresentable + 1))
    [ -z "${disc_of[$name]+x}" ] || fail "'$name' has no form in CP$acp but was listed"
    continue
  fi
  [ -n "${disc_of[$name]+x}" ] || { fail "'$name' is missing from the plan"; continue; }
  [ "${kb_of[$name]}" = "$(expected_kb "$path")" ] ||
    fail "'$name' measured ${kb_of[$name]} KB, expected $(expected_kb "$path")"
  if [ -d "$path" ]; then want=$folder_kind; else want=$file_kind; fi
  [ "${kind_of[$name]}" = "$want" ] || fail "'$name' has kind cell '${kind_of[$name]}'"
done
[ "$unrepresentable" -gt 0 ] || fail "the tree has no name outside CP$acp"
grep -aq "^discsplit-cli: warning: $unrepresentable part" "$work/plan.err" ||
  fail "the $unrepresentable name(s) outside CP$acp were not reported: $(cat "$work/plan.err")"
[ "${disc_of[too big.iso]}" = 0 ] || fail "too big.iso got disc ${disc_of[too big.iso]}"

# The script: CR LF line ends, ANSI bytes, one folder line a disc, full paths.
script="$work/d/plan.bat"
[ "$(LC_ALL=C grep -c $'\r$' "$script")" = "$(wc -l <"$script")" ] || fail "a line without CR LF"
discs=$(printf '%s\n' "${disc_of[@]}" | sort -n | tail -1)
[ "$discs" -ge 2 ] || fail "expected at least two discs, got $discs"
[ "$(LC_ALL=C grep -c '^md ' "$script")" = "$discs" ] || fail "not one folder line a disc"
LC_ALL=C grep -q '^md "D:\\Media\\0001"' "$script" || fail "folder lines are not full paths"
LC_ALL=C grep -aq '?' "$script" && fail "a '?' made it into the script"
if gbk=$(to_ansi "数据乗"); then
  LC_ALL=C grep -aqF "move \"D:\\Media\\$gbk\" " "$script" || fail "no move line for 数据乗 in GBK"
fi

# --- run it, from another working directory --------------------------------------------------
(cd "$work/elsewhere" && wine_run cmd /c 'D:\plan.bat' >"$work/run.out" 2>&1) ||
  fail "the script failed: $(tail -5 "$work/run.out")"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the script left something in its working folder"

for name in "${!disc_of[@]}"; do
  disc=${disc_of[$name]}
  if [ "$disc" -eq 0 ]; then
    [ -e "$media/$name" ] || fail "'$name' fits no disc but was moved"
    continue
  fi
  folder=$(printf '%04d' "$disc")
  if [ -e "$media/$folder/$name" ] && [ ! -e "$media/$name" ]; then continue; fi
  if [[ $name == *[![:ascii:]]* ]] && [ "$acp" != "$oemcp" ] && [ -e "$media/$name" ]; then
    # cmd reads a batch file in the OEM code page; the ANSI bytes then name another file.
    note "'$name' was left in place: cmd read its ANSI name as CP$oemcp"
    continue
  fi
  fail "'$name' is not in $folder"
done
for path in "$media"/*; do
  name=${path##*/}
  to_ansi "$name" >/dev/null || [ -e "$path" ] || fail "'$name' (not planned) is gone"
done

after=$(snapshot "$media" strip)
[ "$before" = "$after" ] || {
  fail "entries changed on the way:"
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
}
for name in "huge.iso" "second.iso"; do
  folder=$(printf '%04d' "${disc_of[$name]}")
  blocks=$(stat -c %b "$media/$folder/$name")
  [ "$blocks" -lt 1024 ] || fail "$name is no longer sparse: it was copied, not moved"
done
attributes=$(wine_run cmd /c attrib "D:\\Media\\$(printf '%04d' "${disc_of[sys folder]}")\\sys folder\\system.dat" | tr -d '\r')
case ${attributes%%[A-Z]:*} in *S*) ;; *) fail "system.dat lost its attribute: $attributes" ;; esac

# --- a drive's root ----------------------------------------------------------------------------
root_before=$(snapshot "$work/e" keep)
(cd "$work/elsewhere" && wine_run "$cli" plan 'E:\' --script 'D:\root.bat' >/dev/null 2>"$work/root.err") ||
  fail "plan of E:\\ failed: $(cat "$work/root.err")"
LC_ALL=C grep -qF 'md "E:\\0001"' "$work/d/root.bat" || fail "root folder line: $(cat "$work/d/root.bat")"
LC_ALL=C grep -qF 'move "E:\\r1.txt" "E:\\0001"' "$work/d/root.bat" ||
  fail "root move line: $(cat "$work/d/root.bat")"
(cd "$work/elsewhere" && wine_run cmd /c 'D:\root.bat' >"$work/root.out" 2>&1) ||
  fail "the root script failed: $(tail -5 "$work/root.out")"
[ -f "$work/e/0001/r1.txt" ] && [ -f "$work/e/0001/r dir/x" ] || fail "root entries not in E:\\0001"
[ "$root_before" = "$(snapshot "$work/e" strip)" ] || fail "root entries changed on the way"

rm -f "$WINEPREFIX/dosdevices/d:" "$WINEPREFIX/dosdevices/e:"
if [ "$failures" -ne 0 ]; then
  echo "end-to-end [cp$acp]: $failures failure(s); the tree is in $work" >&2
  exit 1
fi
[ -n "${DISCSPLIT_E2E_KEEP:-}" ] || rm -rf "$work"
echo "end-to-end [cp$acp]: passed" >&2
