#!/usr/bin/env bash
# Unpacks Debian's own source of libisofs, the version the Linux build links (libisofs-dev),
# into build/sources/libisofs, where the Windows cross build compiles it with MinGW-w64.
# Does nothing when that version is there already.
#
# The source entry is the machine's own Debian entry (from /etc/apt) with its type changed to
# deb-src, written into an apt configuration of its own beside the source: the machine's apt
# setup and package lists are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(dpkg-query -W -f='${Version}' libisofs-dev 2>/dev/null) ||
  { echo "libisofs-source.sh: libisofs-dev is not installed (scripts/setup.sh)" >&2; exit 1; }
sources=$PWD/build/sources
dest=$sources/libisofs
if [ -f "$dest/debian/changelog" ] && head -n 1 "$dest/debian/changelog" | grep -qF "($version)"; then
  exit 0
fi

. /etc/os-release
codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
apt=$sources/apt
rm -rf "$apt"
mkdir -p "$apt/lists/partial" "$apt/sources.list.d"

# deb822 stanzas (*.sources) of type deb for this release's suites ("bookworm",
# "bookworm-updates", "bookworm-security"), as deb-src; comments and disabled stanzas left out.
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  awk -v codename="$codename" '
    BEGIN { RS = ""; ORS = "\n\n" }
    {
      stanza = ""; debian = 0; binary = 0; enabled = 1
      n = split($0, lines, "\n")
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^#/) continue
        if (line ~ /^Types:/) {
          if (line ~ /[ \t]deb([ \t]|$)/) binary = 1
          line = "Types: deb-src"
        }
        if (line ~ /^Enabled:[ \t]*no/) enabled = 0
        if (line ~ /^Suites:/) {
          m = split(line, words, /[ \t]+/)
          for (j = 2; j <= m; j++)
            if (words[j] == codename || index(words[j], codename "-") == 1) debian = 1
        }
        stanza = stanza line "\n"
      }
      if (binary && debian && enabled) printf "%s\n", stanza
    }' "$file"
done >"$apt/sources.list.d/debian-src.sources"

# One-line entries (sources.list, *.list) of the same suites, as deb-src.
{ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
  awk -v codename="$codename" '
    $1 == "deb" {
      suite = $3; if ($2 ~ /^\[/) { for (i = 2; i <= NF && $i !~ /\]$/; i++); suite = $(i + 2) }
      if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
    }' >"$apt/sources.list"

if ! grep -q . "$apt/sources.list" "$apt/sources.list.d/debian-src.sources"; then
  echo "libisofs-source.sh: no Debian entry for '$codename' in /etc/apt" >&2
  exit 1
fi

options=(-q -o "Dir::Etc::SourceList=$apt/sources.list"
  -o "Dir::Etc::SourceParts=$apt/sources.list.d" -o "Dir::State::Lists=$apt/lists"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
apt-get "${options[@]}" update >&2
work=$(mktemp -d "$sources/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get "${options[@]}" source "libisofs=$version" >&2)
rm -rf "$dest"
mv "$work"/libisofs-*/ "$dest"
rm -rf "$apt"
echo "libisofs $version unpacked into $dest" >&2
