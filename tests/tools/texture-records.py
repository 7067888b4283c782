#!/usr/bin/env python3
"""Lists every texture record of the meshes in the given folders, found by a
plain byte-by-byte search that shares nothing with the program's scan.

    tests/tools/texture-records.py FOLDER... > tests/data/texture-records.tsv

One line per record: mesh file name, offset of the record, the name's bytes in
hex. A mesh without records stands on a line of its own, so that every mesh
searched is listed. A file name found in two folders must hold the same bytes.

A record starts with the 19-byte tag: the length 15 as a little-endian 32-bit
number, then "NiSourceTexture". The name's length is the signed little-endian
32-bit number 32 bytes after the start, the name follows it. Bytes past the end
of the file read as zero. A length of 0 to 48 always names the record; any other
is taken only where the byte 31 after the start is 1 (an external file) and the
whole name lies inside the file.
"""
import os
import sys

TAG = b"\x0f\x00\x00\x00NiSourceTexture"


def records(data):
    padded = data + bytes(4096)
    found = []
    for start in range(0, len(data) - len(TAG) + 1):
        if data[start:start + len(TAG)] != TAG:
            continue
        length = int.from_bytes(padded[start + 32:start + 36], "little", signed=True)
        name_start = start + 36
        if length < 0:
            continue
        if length > 48 and (padded[start + 31] != 1 or name_start + length > len(data)):
            continue
        found.append((start, padded[name_start:name_start + length]))
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    meshes = {}
    for folder in sys.argv[1:]:
        for name in os.listdir(folder):
            if not name.lower().endswith(".nif"):
                continue
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            if meshes.setdefault(name, data) != data:
                sys.exit(f"{name} differs between the folders")
    out = sys.stdout
    out.write("# mesh\toffset\tname bytes in hex; written by tests/tools/texture-records.py\n")
    for name in sorted(meshes):
        found = records(meshes[name])
        if not found:
            out.write(f"{name}\n")
        for start, text in found:
            out.write(f"{name}\t{start}\t{text.hex()}\n")


if __name__ == "__main__":
    main()
