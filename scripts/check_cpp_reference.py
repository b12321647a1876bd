#!/usr/bin/python3
"""Checks docs/cpp-reference.md against the public headers in include/qvalea/.

Every public declaration (namespace-level names of qvalea outside detail, the public members of its
classes and structs, enumerators, the status constants) must appear in the reference as `Name` or
`Class::member`, and every row of the reference's tables must name a declaration that exists.

    scripts/check_cpp_reference.py [--list]     --list prints the declarations found
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
HEADERS = sorted((ROOT / "include" / "qvalea").glob("*.hpp"))
REFERENCE = ROOT / "docs" / "cpp-reference.md"

TOKEN = re.compile(r'[A-Za-z_]\w*|::|\d[\w.\']*|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|\S')
CLOSING = {"(": ")", "[": "]", "{": "}"}


def tokens_of(text):
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"^\s*#[^\n]*", " ", text, flags=re.M)
    return without_requires_clauses(TOKEN.findall(text))


def without_requires_clauses(tokens):
    """Drops requires-clauses (`requires (...)`, `requires requires (...) {...}`, `requires C<T>`): they
    name no declaration, and their braces are no bodies."""
    kept, i = [], 0
    while i < len(tokens):
        if tokens[i] != "requires":
            kept.append(tokens[i])
            i += 1
            continue
        i += 1
        if i < len(tokens) and tokens[i] == "requires":
            i = skip_group(tokens, i + 1)
            i = skip_group(tokens, i)
        elif i < len(tokens) and tokens[i] == "(":
            i = skip_group(tokens, i)
        else:
            while i < len(tokens) and (re.fullmatch(r"\w+", tokens[i]) or tokens[i] == "::"):
                i += 1
            if i < len(tokens) and tokens[i] == "<":
                depth = 0
                while i < len(tokens):
                    depth += {"<": 1, ">": -1}.get(tokens[i], 0)
                    i += 1
                    if depth == 0:
                        break
    return kept


def skip_group(tokens, i):
    """Index after the bracket group that opens at tokens[i]."""
    opening, closing, depth = tokens[i], CLOSING[tokens[i]], 0
    while i < len(tokens):
        if tokens[i] == opening:
            depth += 1
        elif tokens[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    raise SystemExit(f"unbalanced '{opening}' in the headers")


def without_template_head(statement):
    if statement[:2] == ["template", "<"]:
        depth = 0
        for i, token in enumerate(statement[1:], 1):
            depth += {"<": 1, ">": -1}.get(token, 0)
            if depth == 0:
                return statement[i + 1:]
    return statement


def declared_name(statement, class_name):
    """The name a declaration statement introduces, or None for those that introduce none."""
    statement = without_template_head(statement)
    if statement[:1] == ["friend"]:
        # A friend function (an operator<< found by argument lookup) is public API; a friend class is not.
        statement = statement[1:]
        if not statement or statement[0] in ("class", "struct") or "()" not in statement:
            return None
        name = declared_name(statement, class_name)
        return "::" + name if name else None
    if not statement or statement[0] in ("static_assert", "namespace"):
        return None
    if statement[0] == "using":
        return statement[1] if len(statement) > 2 and statement[2] == "=" else None
    if statement[0] in ("class", "struct", "enum"):
        return statement[2] if statement[1] == "class" else statement[1]
    if "operator" in statement:
        start = statement.index("operator") + 1
        if statement[start:start + 2] == ["()", "()"]:
            return "operator()"
        return "operator" + "".join(statement[start:statement.index("()", start)])
    head = []
    for token in statement:
        if token == "=":
            break
        head.append(token)
    if "()" in head:
        position = head.index("()")
        name = head[position - 1]
        return "~" + name if position >= 2 and head[position - 2] == "~" else name
    words = [token for token in head if re.fullmatch(r"[A-Za-z_]\w*", token)]
    return words[-1] if words else None


def qualified(prefix, name):
    """A name in its scope; a friend function ("::name") belongs to the namespace, not the class."""
    return name[2:] if name.startswith("::") else prefix + name


def parse_scope(tokens, i, prefix, public, found, class_name=None):
    """Records the public names of the scope starting at tokens[i]; returns the index after its '}'."""
    statement = []
    while i < len(tokens):
        token = tokens[i]
        if token == "}":
            return i + 1
        if token in ("public", "private", "protected") and i + 1 < len(tokens) and tokens[i + 1] == ":" \
                and not statement:
            public = token == "public"
            i += 2
            continue
        if token == "(" and tokens[i + 1:i + 2] == ["*"] and i + 3 < len(tokens) and tokens[i + 3] == ")" \
                and re.fullmatch(r"[A-Za-z_]\w*", tokens[i + 2]):
            # A function pointer's declarator, "(*name)": the name it declares.
            statement.append(tokens[i + 2])
            i += 4
            continue
        if token in ("(", "["):
            # A parameter list, an array bound or an attribute: one token, so that what is inside
            # (default arguments, nested parentheses) never reads as part of the declaration.
            end = skip_group(tokens, i)
            statement.append(token + CLOSING[token])
            i = end
            continue
        if token == "{":
            i = open_brace(tokens, i, statement, prefix, public, found, class_name)
            if statement and statement[-1] == "{}":
                continue  # an initializer inside the statement: it goes on to its ';'
            statement = []
            continue
        if token == ";":
            name = declared_name(statement, class_name)
            if public and name:
                found.add(qualified(prefix, name))
            statement = []
        else:
            statement.append(token)
        i += 1
    return i


def open_brace(tokens, i, statement, prefix, public, found, class_name):
    """Handles a '{': a namespace, class or enum body, a function body or an initializer."""
    head = without_template_head(statement)
    if head[:1] == ["namespace"]:
        name = head[1] if len(head) > 1 else ""
        if name == "qvalea":
            return parse_scope(tokens, i + 1, "", True, found)
        if name in ("detail", ""):
            return skip_group(tokens, i)
        return parse_scope(tokens, i + 1, prefix + name + "::", public, found)
    if "=" in head or (head and head[-1] == "return"):
        end = skip_group(tokens, i)
        statement.append("{}")
        return end
    if head[:1] in (["class"], ["struct"]):
        name = head[1]
        if public:
            found.add(qualified(prefix, name))
        # A private class's members are not public, whatever their access.
        members_found = found if public else set()
        return parse_scope(tokens, i + 1, prefix + name + "::", head[0] == "struct", members_found, name)
    if head[:1] == ["enum"]:
        name = head[2] if head[1] == "class" else head[1]
        end = skip_group(tokens, i)
        if public:
            found.add(qualified(prefix, name))
            body = tokens[i + 1:end - 1]
            for position, token in enumerate(body):
                if re.fullmatch(r"[A-Za-z_]\w*", token) and (position == 0 or body[position - 1] == ","):
                    found.add(prefix + name + "::" + token)
        return end
    # A function body: the declaration ends here.
    name = declared_name(statement, class_name)
    if public and name:
        found.add(qualified(prefix, name))
    return skip_group(tokens, i)


def public_declarations():
    found = set()
    for header in HEADERS:
        tokens = tokens_of(header.read_text())
        i = 0
        while i < len(tokens):
            if tokens[i] == "namespace" and tokens[i + 1] == "qvalea" and tokens[i + 2] == "{":
                i = parse_scope(tokens, i + 3, "", True, found)
            elif tokens[i] == "{":
                i = skip_group(tokens, i)
            else:
                i += 1
    return found


def documented_rows(text):
    """The name each table row of the reference starts with: | `Stream::seek(position)` | ..."""
    names = []
    for line in text.splitlines():
        match = re.match(r"\|\s*`(?:qvalea::)?((?:\w+::)*(?:operator(?:\(\)|[^\s(`]+)|~?\w+))[`(<\[ ]", line)
        if match:
            names.append(match.group(1))
    return names


def main():
    declarations = public_declarations()
    if "--list" in sys.argv:
        print("\n".join(sorted(declarations)))
        return 0
    text = REFERENCE.read_text()
    rows = set(documented_rows(text))
    undocumented = sorted(declarations - rows)
    stale = sorted(rows - declarations)
    for name in undocumented:
        print(f"{REFERENCE.name}: public declaration not documented: {name}")
    for name in stale:
        print(f"{REFERENCE.name}: documents what the headers do not declare: {name}")
    if undocumented or stale:
        return 1
    print(f"{REFERENCE.name}: all {len(declarations)} public declarations documented")
    return 0


if __name__ == "__main__":
    sys.exit(main())
