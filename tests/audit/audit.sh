#!/usr/bin/env bash
# audit.sh OBJDUMP BINARY EXPECTED -- compare a PE file's export and import tables with a table.
#
# The table has one row per line ('#' starts a comment):
#   module NAME            the name in the export directory
#   export ORDINAL NAME    every export, by ordinal and undecorated name, and no others
#   import DLL FUNCTION    every imported function, DLL name in lower case, and no others
set -euo pipefail
objdump=$1 binary=$2 expected=$3

[ -f "$binary" ] || { echo "missing binary: $binary"; exit 1; }

actual=$("$objdump" -p "$binary" | awk '
  /^The Export Tables/ { sect = "exp"; next }
  /^The Import Tables/ { sect = "imp"; next }
  /^The Function Table|^PE File Base Relocations|^Resource Directory/ { sect = "" }
  sect == "exp" && /^Name[ \t]/ { print "module " $3 }
  sect == "exp" && /^Ordinal Base/ { base = $3 }
  sect == "exp" && /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
  sect == "exp" && names && /^[ \t]*\[ *[0-9]+\] / {
    line = $0; sub(/^[ \t]*\[ */, "", line); n = line + 0; sub(/^[0-9]+\] /, "", line)
    print "export " (n + base) " " line; next }
  sect == "exp" && names && /^[ \t]*$/ { names = 0 }
  sect == "imp" && /DLL Name:/ { dll = tolower($3); next }
  sect == "imp" && dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ \t]/ { print "import " dll " " $3; next }
  sect == "imp" && dll != "" && /^[ \t]+[0-9a-f]+[ \t]+<none>/ { print "import " dll " ordinal"; next }
' | sort -u)

want=$(sed 's/#.*//; s/[ \t]*$//; /^$/d' "$expected" | sort -u)

if [ "$actual" != "$want" ]; then
  echo "$(basename "$binary"): export/import tables differ from $(basename "$expected")"
  diff <(echo "$want") <(echo "$actual") | sed 's/^</  expected:/; s/^>/  actual:  /' | grep -v '^---' | grep -v '^[0-9]'
  exit 1
fi
echo "$(basename "$binary"): $(grep -c '^export' <<<"$actual") exports, $(grep -c '^import' <<<"$actual") imports as expected"
