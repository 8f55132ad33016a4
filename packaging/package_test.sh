#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root, runs the programs
# from there, validates what it installs for the desktop, and runs lintian on it.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/out/discsplit_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb; made: $(ls "$work/out")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  sed 's/, /\n/g; s/ ([^)]*)//g' <<<"$depends" | grep -qxF "$library" || fail "Depends lacks $library"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"

root="$work/root"
dpkg -x "$deb" "$root"
for program in discsplit discsplit-cli; do
  [ -x "$root/usr/bin/$program" ] || fail "no /usr/bin/$program in the package"
  said=$("$root/usr/bin/$program" --version)
  [ "$(head -n 1 <<<"$said")" = "$program $version" ] || fail "$program --version said '$said'"
  grep -q 'GPL-2.0-or-later' <<<"$said" || fail "$program --version names no licence"
done

sample="$work/sample"
mkdir -p "$sample/photos"
head -c 3000 /dev/zero >"$sample/photos/a.jpg"
head -c 1 /dev/zero >"$sample/note.txt"
listing=$(cd "$work" && "$root/usr/bin/discsplit-cli" list --tsv "$sample" | LC_ALL=C sort)
expected=$(printf '文件\tnote.txt\t2\t    \n目录\tphotos\t4\t    ' | LC_ALL=C sort)
[ "$listing" = "$expected" ] || fail "the installed discsplit-cli listed: $listing"

share="$root/usr/share"
desktop=("$share"/applications/*.desktop)
desktop-file-validate "${desktop[@]}" || fail "desktop-file-validate"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml || fail "appstreamcli validate"
for size in 16 24 32 48 64 128 256; do
  icon=("$share/icons/hicolor/${size}x$size/apps/"*.png)
  [ "$(file -b "${icon[0]}" | grep -o "$size x $size")" = "$size x $size" ] ||
    fail "icon ${icon[0]} is not $size x $size"
done
for page in discsplit discsplit-cli; do
  gzip -t "$share/man/man1/$page.1.gz" || fail "manual page $page(1)"
  # The NAME line as man and apropos read it: "discsplit\-cli \- ..."
  zcat "$share/man/man1/$page.1.gz" | grep -qF "${page//-/\\-} \\- " || fail "$page(1) has no NAME"
done
# Completion offers the commands, their options and the media.
completions=$(PATH="$root/usr/bin:$PATH" bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1"
  complete_line() {
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=(); _discsplit_cli discsplit-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    echo "${COMPREPLY[*]}"
  }
  complete_line discsplit-cli ""
  complete_line discsplit-cli plan --
  complete_line discsplit-cli plan --medium ""' _ "$share/bash-completion/completions/discsplit-cli")
for word in list plan --help --script --tsv bd25 dvd+r; do
  grep -qw -- "$word" <<<"$completions" || fail "bash completion did not offer $word: $completions"
done

lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
echo "package test: $(basename "$deb") passed"
