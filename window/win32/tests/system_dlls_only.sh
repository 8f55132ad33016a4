#!/usr/bin/env bash
# system_dlls_only.sh OBJDUMP PROGRAM...: fails when a PROGRAM imports a DLL that a bare Windows
# does not have (the MinGW runtime DLLs above all), and names it.
set -euo pipefail
objdump=$1
shift
system='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|oleaut32|advapi32|shlwapi|msvcrt|ntdll|ws2_32|bcrypt|uxtheme|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  [ -n "$imports" ] || { echo "no imports found in $program" >&2; status=1; continue; }
  while read -r dll; do
    if [[ ! $dll =~ $system ]]; then
      echo "$program imports $dll, which is not part of Windows" >&2
      status=1
    fi
  done <<<"$imports"
  echo "$(basename "$program") imports: $(echo $imports)"
done
exit "$status"
