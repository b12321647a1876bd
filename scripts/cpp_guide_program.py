#!/usr/bin/env python3
"""Writes the C++ blocks of docs/cpp-guide.md, in order, as one source file: the guide's program."""
import re
import sys


def main(guide_path, out_path):
    with open(guide_path, encoding="utf-8") as guide:
        text = guide.read()
    blocks = re.findall(r"^```cpp\n(.*?)^```", text, flags=re.S | re.M)
    if not blocks:
        sys.exit(f"{guide_path}: no cpp blocks")
    program = f"// Generated from {guide_path.split('/')[-1]}: its cpp blocks in order.\n" + "\n".join(blocks)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(program)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
