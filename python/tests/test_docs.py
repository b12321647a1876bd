"""The worked examples of docs/python.md run as written."""
import re

from conftest import REPOSITORY


def test_the_examples_of_the_python_page_run():
    text = (REPOSITORY / "docs" / "python.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", text, re.S)
    assert len(blocks) >= 2
    for block in blocks:
        exec(compile(block, "docs/python.md", "exec"), {})
