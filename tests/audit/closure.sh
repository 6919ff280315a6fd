#!/usr/bin/env bash
# closure.sh OBJDUMP BIN_DIR TABLE... -- every kit library's imports are met by the kit itself.
#
# For each library named by a NAME.dll.expected table, reads bin/NAME's import table and checks
# that every function it imports from a module other than the kernel is exported, by name, by the
# kit library carrying that module name (module names compare without regard to case).
set -euo pipefail
objdump=$1 bin=$2
shift 2

rows=$(for table in "$@"; do
  binary=$bin/$(basename "$table" .expected)
  [ -f "$binary" ] || { echo "missing binary: $binary" >&2; exit 1; }
  bash "$(dirname "$0")/pe_rows.sh" "$objdump" "$binary" | sed "s|^|$(basename "$binary") |"
done)

# Rows are "FILE module NAME", "FILE export ORD NAME" and "FILE import DLL FUNCTION".
unmet=$(awk '
  $2 == "module" { module[$1] = tolower($3) }
  $2 == "export" { exports[$1, $4] = 1 }
  $2 == "import" { imports[++n] = $0 }
  END {
    for (i = 1; i <= n; i++) {
      split(imports[i], f, " ")
      if (f[3] == "kernel32.dll") continue
      met = 0
      for (file in module)
        if (module[file] == f[3] && f[4] != "ordinal" && exports[file, f[4]]) met = 1
      if (!met) print "  " f[1] " imports " f[4] " from " f[3] ", which no kit library exports"
    }
  }' <<<"$rows")

if [ -n "$unmet" ]; then
  echo "imports not met by the kit and the kernel:"
  echo "$unmet"
  exit 1
fi
echo "$(grep -c ' import ' <<<"$rows" || true) imports of $# libraries met by the kit and the kernel"
