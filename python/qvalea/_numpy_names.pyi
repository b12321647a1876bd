from typing import Any

NUMPY_DISTRIBUTIONS: dict[str, dict[str, Any]]
HOST_METHODS: dict[str, str]

def host_form(name: str) -> str: ...
def parameters(name: str) -> list[tuple[str, float | None]]: ...
