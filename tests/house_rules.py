#!/usr/bin/env python3
"""The house rules that the build cannot see, checked over the source tree:

1. no include names a parent folder (".." anywhere in its path, "../x.h" or "engines/../host/x.h"): a
   layer reaches another only through its target;
2. host services are used only from the layers docs/architecture.md allows for each of them. The code is
   read as C++ tokens: a use is a member access to a service's operation, however it is written
   (`s->report(`, `(*s).report(`, `r.convert(` through a reference, `p->report` taken as a function
   pointer, `&HostContext::report`), across lines and with any spacing;
3. no bare hex literal stands where a named constant exists: the status codes of abi/qvalea_abi.h
   outside abi/, flags outside their definitions (RNGF_..., QV_...), and the capability bits and
   registration fields in the registration tables.

Prints one line per breach and exits 1 when there is any. Usage: house_rules.py SOURCE_DIR
"""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".c", ".cpp", ".h", ".hpp", ".inc"}
SKIPPED_FOLDERS = {"build", ".git", "python-venv"}

# The module's layers, each a folder.
MODULE_LAYERS = {"abi", "core", "config", "math", "distributions", "engines", "stream", "perm", "module"}

# Host services by operation, as the module calls them (through a pointer: `service->operation(`).
SERVICES = {
    "store": ["name_present", "name_value_get", "name_value_set"],
    "case mapping": ["map_case"],
    "messages": ["format", "print", "compose", "report"],
    "system information": ["system_info", "current_task"],
    "transcoding": ["convert"],
    "instance pools and journals": ["create_pool", "open_journal", "destroy", "pre_close", "release"],
    "pool blocks": ["allocate", "free"],
    "call-site lock": ["acquire", "release"],
}

# Which layer may call which services, and which operations of them (None: all). Mirrors the table in
# docs/architecture.md; keep the two alike.
ALLOWED = {
    "config": {"store": None, "case mapping": None, "messages": None},
    "module": {"instance pools and journals": None, "pool blocks": None, "messages": ["report"]},
    "perm": {"pool blocks": None, "call-site lock": None, "messages": None},
    "stream": {"system information": None, "transcoding": None, "messages": ["report"]},
    "engines": {"system information": ["system_info"], "messages": ["print"]},
}

STATUS_PREFIXES = ("QV_HOST_", "QV_ROUTINE_", "QV_RNG_", "QV_PERM_")
# Tests write status codes as known answers, and the installed C++ header stands alone without abi/
# (tests/api/status_names_test.cpp holds its values to abi's names).
STATUS_FREE = ("abi", "tests", "include")

# Files that hold registration tables: every hex literal in them must be a named constant.
REGISTRATION_TABLES = ["engines/registration_values.h", "perm/registration.cpp"]

FLAGS = re.compile(r"\bflags\w*\b")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'u?8?"(?:\\.|[^"\\\n])*"')
HEX = re.compile(r"\b0[xX]([0-9a-fA-F']+)[uUlL]*\b")
NAMED_DEFINITION = re.compile(r"^\s*(?:inline\s+)?(?:static\s+)?constexpr\b[^=]*=\s*0[xX][0-9a-fA-F']+[uUlL]*\s*;")


def sources(root):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if any(part in SKIPPED_FOLDERS or part.startswith("build") for part in relative.parts):
            continue
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield relative, path.read_text(encoding="utf-8", errors="replace")


def code_lines(text):
    """The text without comments and with string literals emptied, line numbers kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    text = STRING.sub(lambda m: '""' + " " * (len(m.group(0)) - 2), text)
    return COMMENT.sub(blank, text).split("\n")


def status_codes(root):
    codes = {}
    abi = (root / "abi" / "qvalea_abi.h").read_text(encoding="utf-8")
    for name, value in re.findall(r"#define\s+(\w+)\s+0[xX]([0-9a-fA-F]+)[uU]?", abi):
        if name.startswith(STATUS_PREFIXES):
            codes[int(value, 16)] = name
    return codes


def operation_services():
    by_operation = {}
    for service, operations in SERVICES.items():
        for operation in operations:
            by_operation.setdefault(operation, []).append(service)
    return by_operation


INCLUDE = re.compile(r'\s*#\s*include\s*[<"]([^>"]*)[>"]')
TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|->\*|->|\.\*|::|\.\.\.|\S")
HOST_RECORD = re.compile(r"\bstruct\s+(Host\w*)")


def check_includes(relative, lines, breaches):
    for number, line in enumerate(lines, 1):
        include = INCLUDE.match(line)
        if include and ".." in re.split(r"[/\\]", include.group(1)):
            breaches.append(f"{relative}:{number}: include names a parent folder: {line.strip()}")


def host_records(root):
    """The names of the host's records (HostContext, HostLock, ...) as abi/ declares them."""
    return set(HOST_RECORD.findall((root / "abi" / "qvalea_abi.h").read_text(encoding="utf-8")))


def tokens(lines):
    """(line number, token) for every C++ token of the code lines."""
    for number, line in enumerate(lines, 1):
        for token in TOKEN.findall(line):
            yield number, token


def service_uses(lines, operations, records):
    """(line number, operation) for each member access to a service operation: `->` or `.` before its name,
    or a host record's name and `::` before it."""
    found = list(tokens(lines))
    for i in range(1, len(found) - 1):
        number, token = found[i]
        name = found[i + 1][1]
        if name not in operations:
            continue
        if token in ("->", ".") or (token == "::" and found[i - 1][1] in records):
            yield found[i + 1][0], name


def check_services(relative, lines, breaches, by_operation, records):
    layer = relative.parts[0]
    if layer not in MODULE_LAYERS or len(relative.parts) < 2:
        return
    allowed = ALLOWED.get(layer, {})
    for number, operation in service_uses(lines, by_operation, records):
        services = by_operation[operation]
        permitted = any(service in allowed and (allowed[service] is None or operation in allowed[service])
                        for service in services)
        if not permitted:
            breaches.append(f"{relative}:{number}: {layer}/ calls the host's {operation} "
                            f"({' or '.join(services)}), which docs/architecture.md does not allow it")


def check_hex(relative, lines, breaches, codes):
    top = relative.parts[0]
    in_table = relative.as_posix() in REGISTRATION_TABLES
    in_module = top in MODULE_LAYERS and top != "abi"
    for number, line in enumerate(lines, 1):
        named = NAMED_DEFINITION.match(line)
        for digits in HEX.findall(line):
            value = int(digits.replace("'", ""), 16)
            if top not in STATUS_FREE and value in codes:
                breaches.append(f"{relative}:{number}: bare status 0x{value:x}: write {codes[value]}")
            elif in_table and not named:
                breaches.append(f"{relative}:{number}: bare hex 0x{value:x} in a registration table: name it")
            elif in_module and FLAGS.search(line) and not named:
                breaches.append(f"{relative}:{number}: bare hex 0x{value:x} as flags: use the RNGF_/QV_ names")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    codes = status_codes(root)
    by_operation = operation_services()
    records = host_records(root)
    breaches = []
    checked = 0
    for relative, text in sources(root):
        lines = code_lines(text)
        checked += 1
        check_includes(relative, text.split("\n"), breaches)
        check_services(relative, lines, breaches, by_operation, records)
        check_hex(relative, lines, breaches, codes)
    for breach in breaches:
        print(breach)
    print(f"house rules: {checked} sources, {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
