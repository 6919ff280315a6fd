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

actual=$(bash "$(dirname "$0")/pe_rows.sh" "$objdump" "$binary")

want=$(sed 's/#.*//; s/[ \t]*$//; /^$/d' "$expected" | sort -u)

if [ "$actual" != "$want" ]; then
  echo "$(basename "$binary"): export/import tables differ from $(basename "$expected")"
  diff <(echo "$want") <(echo "$actual") | sed 's/^</  expected:/; s/^>/  actual:  /' | grep -v '^---' | grep -v '^[0-9]'
  exit 1
fi
echo "$(basename "$binary"): $(grep -c '^export' <<<"$actual") exports, $(grep -c '^import' <<<"$actual") imports as expected"
