#!/usr/bin/env bash
# pe_rows.sh OBJDUMP BINARY -- print a PE file's export and import tables as audit rows, sorted:
#   module NAME, export ORDINAL NAME, import DLL FUNCTION (DLL in lower case; "ordinal" for an
#   import by ordinal).
set -euo pipefail
"$1" -p "$2" | awk '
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
  sect == "imp" && /^ [0-9a-f]+[ \t]/ { dll = ""; next }  # next directory entry, not a function
  sect == "imp" && dll != "" && NF == 3 && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t]/ { print "import " dll " " $3; next }
  sect == "imp" && dll != "" && /^[ \t]+[0-9a-f]+[ \t]+<none>/ { print "import " dll " ordinal"; next }
' | sort -u
