#!/usr/bin/env bash
# processor_scan.sh OBJDUMP NM CPU_LIBRARY LIBRARY -- a library that runs under the extender holds
# no instruction the 80486 lacks, but in the processor checks: the functions CPU_LIBRARY (the
# archive of freestanding/cpu.cpp) defines, which run each such instruction behind its check.
#
# Reads the disassembly (objdump -d) function by function, as the library's symbol table names
# them, and lists every instruction of a later processor outside those functions: CMOV and FCMOV,
# FCOMI/FUCOMI, RDTSC and RDTSCP, RDPMC, CPUID (early 486s lack it), CMPXCHG8B, RDRAND, RDSEED,
# SYSENTER/SYSCALL, the long NOP, the bit-manipulation and count instructions (TZCNT, LZCNT,
# POPCNT, MOVBE, BMI), fences and cache hints, and everything that names an MMX, SSE or AVX
# register.
set -euo pipefail
objdump=$1 nm=$2 cpu=$3 library=$4

[ -f "$library" ] || { echo "missing library: $library"; exit 1; }
allowed=$("$nm" --defined-only "$cpu" | awk 'NF == 3 && $2 ~ /^[tT]$/ && $3 !~ /^\./ { print $3 }' | sort -u)
[ -n "$allowed" ] || { echo "no functions in $cpu"; exit 1; }

found=$("$objdump" -d --no-show-raw-insn "$library" | awk -v allowed="$allowed" '
  BEGIN {
    n = split(allowed, names, "\n")
    for (i = 1; i <= n; i++) checked["<" names[i] ">:"] = 1
    later = "^(cmov|fcmov|f(u)?comip?$|rdtscp?$|rdpmc$|cpuid$|cmpxchg(8|16)b$|rdrand|rdseed|sysenter|sysexit|" \
            "syscall|sysret|nop[wlq]$|ud1|tzcnt|lzcnt|popcnt|movbe|andn|bextr|bls(i|msk|r)|bzhi|pdep|pext|" \
            "rorx|sarx|shlx|shrx|mulx|adcx|adox|crc32|emms|femms|prefetch|[lms]fence|clflush|movnti|" \
            "fxsave|fxrstor|xsave|xrstor|[ls]dmxcsr|fisttp|monitor|mwait|xgetbv)"
  }
  /^[0-9a-f]+ <.*>:$/ { fn = $2; next }
  /^ *[0-9a-f]+:\t/ {
    line = $0
    sub(/^ *[0-9a-f]+:\t/, "", line)
    split(line, words, " ")
    m = 1
    while (words[m] ~ /^(lock|rep|repz|repe|repnz|repne|data16|data32|addr16|addr32|[c-gs]s|bnd|notrack)$/) m++
    if ((words[m] ~ later || line ~ /%(x|y|z)?mm[0-9]/) && !(fn in checked)) print "  " fn " " line
  }')

if [ -n "$found" ]; then
  echo "$(basename "$library"): instructions the 80486 lacks, outside the processor checks:"
  echo "$found" | sort | uniq -c | sort -rn | head -50
  exit 1
fi
echo "$(basename "$library"): 80486 instructions only, but in the processor checks"
