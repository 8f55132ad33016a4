#!/usr/bin/env bash
# Disc images made on Windows, under Wine, and read back on Linux: discsplit-cli.exe plans a
# tree of Chinese and other non-ASCII names, a sparse file over 4 GiB and folders onto DVD+R
# and makes each disc's image; xorriso then extracts every image here, and each planned entry
# must come back byte for byte under its own name, each image as large as the plan counted.
# discsplit-cli.exe then checks each image against a catalogue of the plan (the ISO reader on
# Windows), and a copy with one byte changed must fail the check.
#
#   images.sh BUILD_DIR LOCALE ANSI_CODE_PAGE
#
# WINEPREFIX, LOCPATH and the like come from the caller (scripts/test-windows.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
locale=$2
acp=$3
cli="$build/cli/discsplit-cli.exe"
work="$build/e2e/images-cp$acp"
failures=0

fail() {
  echo "FAIL [images cp$acp]: $*" >&2
  failures=$((failures + 1))
}

wine_run() { LC_ALL=$locale LANG=$locale timeout 600 wine "$@" </dev/null; }
to_ansi() { printf '%s' "$1" | iconv -f UTF-8 -t "CP$acp" 2>/dev/null; }

sparse_file() {  # sparse_file PATH BYTES: marked at both ends
  truncate -s "$2" "$1"
  printf 'HEAD%04d' "$RANDOM" | dd of="$1" conv=notrunc status=none
  printf 'TAIL%04d' "$RANDOM" | dd of="$1" bs=1 seek=$(($2 - 8)) conv=notrunc status=none
}
random_file() { head -c "$2" /dev/urandom >"$1"; }

# Every path below $1 with its kind, sorted; a file with its size.
listing() {
  (cd "$1" && find . -mindepth 1 -printf '%P\t%y\t%s\n' | awk -F'\t' '{ print $1 "\t" $2 "\t" ($2 == "f" ? $3 : "") }' | LC_ALL=C sort)
}

rm -rf "$work"
mkdir -p "$work/d/Media" "$work/e" "$work/x"
media="$work/d/Media"
random_file "$media/clip one.avi" 3000000
random_file "$media/caf$(printf '\xc3\xa9') r$(printf '\xc3\xa9')sum$(printf '\xc3\xa9').txt" 777
mkdir "$media/数据乗"  # in GBK the last byte is 0x5C, a backslash
random_file "$media/数据乗/中文 文件.txt" 12345
mkdir -p "$media/相册 2019/深处/更深" "$media/相册 2019/空的"
random_file "$media/相册 2019/深处/更深/照片.jpg" 70000
: >"$media/相册 2019/空文件"
mkdir -p "$media/nested (1)/deeper"
random_file "$media/nested (1)/deeper/Ünïcödé ñame.dat" 5000
random_file "$media/nested (1)/שלום.txt" 99  # Hebrew: in neither code page, below a folder
random_file "$media/nested (1)/日本語 ファイル.bin" 4097
random_file "$media/nested (1)/a%b & c^!.txt" 1
ln -s .. "$media/nested (1)/back up"  # a loop: on Windows a folder, which the walk leaves empty
sparse_file "$media/huge.iso" $(((4 << 30) + 12345))
sparse_file "$media/second.iso" $((512 << 20))  # with it, two discs

ln -sfn "$work/d" "$WINEPREFIX/dosdevices/d:"
ln -sfn "$work/e" "$WINEPREFIX/dosdevices/e:"

# --- the plan, in 2048-byte sectors, and the images -------------------------------------------
export DISCSPLIT_LANG=en
# The plan of the discs images make: with room for the disc index on each.
wine_run "$cli" plan 'D:\Media' --medium dvd+r --disc-index --json >"$work/plan.json" 2>"$work/plan.err" ||
  fail "plan: $(cat "$work/plan.err")"
wine_run "$cli" images 'D:\Media' --medium dvd+r --out 'E:\images' >"$work/images.out" 2>"$work/images.err" ||
  { fail "images: $(cat "$work/images.err")"; exit 1; }

# disc, used sectors and the entries of each disc, from the JSON (names in the ANSI code page).
mapfile -t discs < <(tr -d '\r' <"$work/plan.json" | grep -o '"disc": [0-9]*, "folder": "[0-9]*", "used": [0-9]*' |
  sed 's/"disc": \([0-9]*\), "folder": "\([0-9]*\)", "used": \([0-9]*\)/\1 \2 \3/')
[ "${#discs[@]}" -ge 2 ] || fail "expected two discs or more, the plan has ${#discs[@]}"

planned_names=()
for line in "${discs[@]}"; do
  read -r disc folder used <<<"$line"
  image="$work/e/images/Media-$folder.iso"
  [ -f "$image" ] || { fail "no image for disc $disc"; continue; }
  size=$(stat -c %s "$image")
  [ "$size" -le $((used * 2048)) ] || fail "Media-$folder.iso has $size bytes, the plan counted $used sectors"
  # Holes stay holes: the image of a 4 GiB sparse file takes no 4 GiB.
  [ "$(stat -c %b "$image")" -lt $((64 << 11)) ] || fail "Media-$folder.iso is not sparse"

  out="$work/x/$folder"
  xorriso -osirrox on:sparse=1m -indev "$image" -extract / "$out" >"$work/x/$folder.log" 2>&1 ||
    { fail "xorriso could not extract Media-$folder.iso: $(tail -3 "$work/x/$folder.log")"; continue; }
  chmod -R u+w "$out"
  # The disc index made on Windows checks the disc here.
  (cd "$out" && sha256sum -c --quiet --strict SHA256SUMS >/dev/null 2>&1) ||
    fail "sha256sum -c SHA256SUMS fails on disc $disc"
  for entry in "$out"/*; do
    name=${entry##*/}
    case "$name" in DISCSPLIT-INDEX.html | DISCSPLIT-INDEX.tsv | SHA256SUMS) continue ;; esac
    planned_names+=("$name")
    source="$media/$name"
    if [ ! -e "$source" ]; then
      fail "disc $disc holds '$name', which is not in the tree"
      continue
    fi
    # Names and kinds whole; then every file's bytes.
    if [ -d "$source" ]; then
      expected=$(listing "$source" | sed "s|^back up\tl\t\$|back up\td\t|")
      [ "$expected" = "$(listing "$entry")" ] ||
        fail "'$name' differs on disc $disc: $(diff <(printf '%s\n' "$expected") <(listing "$entry") | head -5)"
      while IFS= read -r -d '' file; do
        cmp -s "$source/$file" "$entry/$file" || fail "'$name/$file' differs on disc $disc"
      done < <(cd "$source" && find . -type f -printf '%P\0')
    else
      cmp -s "$source" "$entry" || fail "'$name' differs on disc $disc"
    fi
  done
done

# Every top-level entry the code page can name is on a disc; the others are left out, and said.
for source in "$media"/*; do
  name=${source##*/}
  found=no
  for planned in "${planned_names[@]}"; do [ "$planned" = "$name" ] && found=yes; done
  if to_ansi "$name" >/dev/null; then
    [ "$found" = yes ] || fail "'$name' is on no disc"
  else
    [ "$found" = no ] || fail "'$name' has no form in CP$acp but is on a disc"
    grep -aq "warning: [0-9]* part" "$work/images.err" || fail "'$name' was left out without a word"
  fi
done

# --- the images checked on Windows against a catalogue ---------------------------------------
wine_run "$cli" catalog 'D:\Media' --medium dvd+r --disc-index --checksums --out 'E:\media.tsv' \
  >/dev/null 2>"$work/catalog.err" || fail "catalog: $(cat "$work/catalog.err")"
for line in "${discs[@]}"; do
  read -r disc folder used <<<"$line"
  wine_run "$cli" verify 'E:\media.tsv' "E:\\images\\Media-$folder.iso" >"$work/verify-$folder.out" 2>&1 ||
    fail "image $folder does not match its catalogue: $(tr -d '\r' <"$work/verify-$folder.out" | head -5)"
done

# One byte changed in a file of the first image: the check must name that file (one of ASCII
# name, which the check's report shows as it is in every code page; not of the disc index,
# which the catalogue does not list).
first=${discs[0]}
read -r disc folder used <<<"$first"
image="$work/e/images/Media-$folder.iso"
victim=$(xorriso -indev "$image" -find / -type f -exec report_lba -- 2>/dev/null |
  awk -F"'" '/File data lba/ && $2 ~ /^[ -~]*$/ && $2 !~ /^\/(DISCSPLIT-INDEX|SHA256SUMS)/ { split($1, n, ","); if (n[4] + 0 > 0) { print n[2] + 0, $2; exit } }')
read -r lba victim_path <<<"$victim"
[ -n "$victim_path" ] || fail "no file found in Media-$folder.iso to change"
cp --sparse=always "$image" "$work/e/changed-$folder.iso"
byte=$(od -An -tu1 -j $((lba * 2048)) -N1 "$image" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
  dd of="$work/e/changed-$folder.iso" bs=1 seek=$((lba * 2048)) conv=notrunc status=none
if wine_run "$cli" verify 'E:\media.tsv' "E:\\changed-$folder.iso" --disc "$disc" >"$work/changed.out" 2>&1; then
  fail "a changed byte in '$victim_path' went unnoticed"
else
  tr -d '\r' <"$work/changed.out" | LC_ALL=C grep -aqF "$(basename "$victim_path")" ||
    fail "the check did not name '$victim_path': $(tr -d '\r' <"$work/changed.out" | head -5)"
fi

rm -f "$WINEPREFIX/dosdevices/d:" "$WINEPREFIX/dosdevices/e:"
if [ "$failures" -ne 0 ]; then
  echo "images [cp$acp]: $failures failure(s); the tree and the images are in $work" >&2
  exit 1
fi
rm -rf "$work"
echo "images [cp$acp]: ${#discs[@]} images made under Wine match their tree and the plan" >&2
