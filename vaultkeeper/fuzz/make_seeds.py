#!/usr/bin/env python3
"""Seeds for vaultkeeper_scanner_fuzzer from a generated medium and its manifest (kvmediagen
--manifest): each backup file with every video and audio payload cut to a few bytes (lengths
rewritten, so the records still chain), whole and in pieces of about 4 KB cut at record starts;
block ends, odd and truncated records are kept as they are. The fuzzer's inputs stay small
while they hold every kind of record the medium has."""
import json
import os
import struct
import sys

KEEP = 12  # payload bytes kept of each video or audio record
PIECE = 4096


def skeleton(data, records, layout):
    heads = {"video": 88, "audio": 80} if layout == "long" else {"video": 48, "audio": 32}
    out, starts = bytearray(), []
    for i, r in enumerate(records):
        begin = r["offset"]
        end = records[i + 1]["offset"] if i + 1 < len(records) else len(data)
        starts.append(len(out))
        head = heads.get(r["class"])
        if head is None or r["truncated"] or r["length"] <= KEEP:
            out += data[begin:end]
            continue
        stored = (KEEP + 3) & ~3 if layout == "long" else KEEP
        out += data[begin:begin + 4] + struct.pack("<I", KEEP) + data[begin + 8:begin + head]
        out += data[begin + head:begin + head + KEEP] + bytes(stored - KEEP)
    return bytes(out), starts


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_seeds.py <medium folder> <manifest.json> <corpus folder>")
    folder, manifest_path, corpus = sys.argv[1:]
    with open(manifest_path) as f:
        manifest = json.load(f)
    os.makedirs(corpus, exist_ok=True)
    count = 0
    for n, file in enumerate(manifest["files"]):
        with open(os.path.join(folder, file["path"]), "rb") as f:
            data = f.read()
        small, starts = skeleton(data, file["records"], manifest["layout"])
        pieces = [small]
        begin = 0
        for s in starts[1:] + [len(small)]:
            if s - begin >= PIECE:
                pieces.append(small[begin:s])
                begin = s
        pieces.append(small[begin:])
        for i, piece in enumerate(pieces):
            name = "%s-%d-%03d" % (manifest["layout"], n, i)
            with open(os.path.join(corpus, name), "wb") as f:
                f.write(piece)
            count += 1
    print("%s: %d seeds" % (corpus, count))


if __name__ == "__main__":
    main()
