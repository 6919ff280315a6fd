#!/usr/bin/env bash
# run_client.sh WINE_RUN BIN_DIR kit|system EXPECTED EXIT_CODE [LIBRARY...] -- run the kit's client
# program in a fresh folder of its own, with the kit's LIBRARY files from BIN_DIR beside it, and
# compare its standard output and exit code with EXPECTED.
#
# "kit" runs it with the overrides that make the platform prefer the modules beside a program, as
# the extender binds the kit; "system" runs it without them. Rows of EXPECTED that begin with
# "[oleaut32] " count only when OleAut32.dll is among the libraries.
set -euo pipefail
wine_run=$1 bin=$2 mode=$3 expected=$4 want_code=$5
shift 5

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$bin/kit_client.exe" "$dir/"
for lib in "$@"; do cp "$bin/$lib" "$dir/"; done

if [ "$mode" = kit ]; then
  export WINEDLLOVERRIDES="user32,advapi32,ole32,oleaut32=n,b"
else
  unset WINEDLLOVERRIDES
fi
oleaut32=no
for lib in "$@"; do [ "$lib" = OleAut32.dll ] && oleaut32=yes; done

code=0
(cd "$dir" && "$wine_run" kit_client.exe </dev/null >out 2>err) || code=$?
actual=$(tr -d '\r' <"$dir/out")
if [ $oleaut32 = yes ]; then
  want=$(sed 's/^\[oleaut32\] //' "$expected")
else
  want=$(grep -v '^\[oleaut32\] ' "$expected")
fi

status=0
if [ "$actual" != "$want" ]; then
  echo "kit_client ($mode): standard output differs"
  diff <(echo "$want") <(echo "$actual") || true
  status=1
fi
if [ "$code" != "$want_code" ]; then
  echo "kit_client ($mode): exit code $code, expected $want_code"
  status=1
fi
if [ -s "$dir/err" ]; then
  echo "kit_client ($mode): standard error:"; cat "$dir/err"
  status=1
fi
[ $status = 0 ] && echo "kit_client ($mode): $(wc -l <<<"$actual") lines and exit code $code as expected"
exit $status
