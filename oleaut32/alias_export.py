#!/usr/bin/env python3
"""alias_export.py DLL NAME ORDINAL -- give the export NAME the ordinal ORDINAL, in place.

A PE export directory may map two names to one ordinal, but the linker refuses to build it. The
.def therefore exports NAME at the last ordinal, bound to the same function as ORDINAL; this turns
NAME's entry in the name-ordinal table to ORDINAL and drops the then unnamed last ordinal. Runs
again without change. Fails, changing nothing, unless both ordinals hold the same function and
NAME's ordinal is the last and no other name's.
"""
import struct
import sys


def main(path, name, ordinal):
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional = pe + 24
    table = optional + struct.unpack_from("<H", data, pe + 20)[0]
    export_rva = struct.unpack_from("<I", data, optional + 96)[0]  # data directory 0, PE32

    def offset(rva):
        for i in range(sections):
            s = table + 40 * i
            size, va, _, raw = struct.unpack_from("<IIII", data, s + 8)
            if va <= rva < va + size:
                return raw + rva - va
        sys.exit("%s: RVA %#x lies in no section" % (path, rva))

    d = offset(export_rva)
    base, functions, names, eat, npt, ordinals = struct.unpack_from("<IIIIII", data, d + 16)
    index = [struct.unpack_from("<H", data, offset(ordinals) + 2 * i)[0] for i in range(names)]
    text = [bytes(data[offset(struct.unpack_from("<I", data, offset(npt) + 4 * i)[0]):]).split(b"\0")[0]
            for i in range(names)]
    if name.encode() not in text:
        sys.exit("%s: no export named %s" % (path, name))
    at = text.index(name.encode())
    want = ordinal - base
    if index[at] == want:
        return
    last = functions - 1
    function = lambda k: struct.unpack_from("<I", data, offset(eat) + 4 * k)[0]
    if index[at] != last or index.count(last) != 1 or function(last) != function(want):
        sys.exit("%s: %s is not the last ordinal's only name, bound like ordinal %d" % (path, name, ordinal))
    struct.pack_into("<H", data, offset(ordinals) + 2 * at, want)
    struct.pack_into("<I", data, d + 20, functions - 1)
    open(path, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: alias_export.py DLL NAME ORDINAL")
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
