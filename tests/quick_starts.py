"""The quick starts of docs/README.md are the examples of examples/quickstart, line for line: each
example's lines between its '--- quick start' and '--- end' markers stand in the page as one fenced
block. CI runs the examples themselves (scripts/check-package.sh, scripts/python.sh).

    quick_starts.py REPOSITORY
"""
import re
import sys
from pathlib import Path

MARKED = re.compile(r"^(?:#|//) --- quick start\n(.*?)^(?:#|//) --- end\n", re.S | re.M)
FENCED = re.compile(r"^```[a-z]*\n(.*?)^```\n", re.S | re.M)


def quick_start_of(example):
    found = MARKED.search(example.read_text())
    return found.group(1) if found else None


def problems(repository):
    examples = sorted((repository / "examples" / "quickstart").glob("*.*"))
    blocks = FENCED.findall((repository / "docs" / "README.md").read_text())
    if not examples:
        yield "examples/quickstart holds no example"
    for example in examples:
        part = quick_start_of(example)
        if part is None:
            yield f"{example.name}: no '--- quick start' ... '--- end' markers"
        elif part not in blocks:
            yield f"{example.name}: its quick start is not a block of docs/README.md as it stands"


def main():
    found = list(problems(Path(sys.argv[1])))
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
