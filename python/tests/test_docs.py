"""The worked examples of docs/python.md run as written."""
import re

from conftest import REPOSITORY


def test_the_examples_of_the_python_page_run():
    text = (REPOSITORY / "docs" / "python.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", text, re.S)
    assert len(blocks) >= 2
    for block in blocks:
        exec(compile(block, "docs/python.md", "exec"), {})


def test_every_public_method_has_numpydoc_sections():
    import qvalea
    missing = [f"{cls.__name__}.{name}" for cls in (qvalea.Stream, qvalea.BitGenerator) for name in dir(cls)
               if not name.startswith("_") and callable(getattr(cls, name)) and not isinstance(getattr(cls, name), type)
               and not {"Parameters", "Returns"} & set((getattr(cls, name).__doc__ or "").split())]
    assert missing == []
