#!/usr/bin/env python3
"""house_rules.py over small trees: each kind of breach is reported, and a clean tree passes."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(__file__).with_name("house_rules.py")
ABI = ("#define QV_RNG_REGISTERED 0x8c7fe851u\n#define QV_ZERO_FILL 0x80000000u\n"
       "typedef struct HostContext HostContext;\nstruct HostContext { void (*report)(int); };\n")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {"abi/qvalea_abi.h": ABI, **files}.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECKER), root], capture_output=True, text=True)
        return done.returncode, done.stdout


class HouseRules(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, out = run({
            "config/store.cpp": '#include "config/store.h"\nvoid f(HostContext* c) { c->name_present(0, 0); }\n',
            "engines/hardware.cpp": "void g(HostContext* c) { c->system_info(16, 0, 0); }\n",
            "tests/config/store_test.cpp": "unsigned code = 0x8c7fe851u;  // a known answer\n",
            "module/instance.cpp": "// raises 0x8c7fe851 when it fails\nvoid h() { const char* s = \"0x8c7fe851\"; }\n",
            "stream/names.cpp": "void f(HostContext* c, Text t) { (*c).convert(0); t.size(); double x = 1.5; }\n",
            "engines/table.cpp": '#include "engines/engine_table.h"\n// s->report( in a comment\n',
        })
        self.assertEqual(code, 0, out)

    def test_each_breach_is_reported(self):
        cases = {
            "an include out of its folder": ({"engines/x.cpp": '#include "../perm/perm.h"\n'}, "parent folder"),
            "an include that climbs through a layer's own folder": (
                {"engines/x.cpp": '#include "engines/../host/unicode.h"\n'}, "parent folder"),
            "an include in angle brackets that climbs": (
                {"engines/x.h": "#  include <stream/../perm/perm.h>\n"}, "parent folder"),
            "a call through a pointer": ({"math/x.cpp": "void f(HostContext* s) { s->report(1); }\n"},
                                         "calls the host's report"),
            "a call through a dereferenced pointer": (
                {"math/x.cpp": "void f(HostContext* s) { (*s).report(1); }\n"}, "calls the host's report"),
            "a call through a reference": (
                {"distributions/x.cpp": "void f(HostContext* c) { HostContext& r = *c; r.convert(0); }\n"},
                "calls the host's convert"),
            "an operation taken as a function pointer": (
                {"core/x.cpp": "void f(HostContext* c) { auto report = c->report; report(1); }\n"},
                "calls the host's report"),
            "a pointer to the member": ({"math/x.cpp": "auto member = &HostContext::report;\n"},
                                        "calls the host's report"),
            "a call split over lines": (
                {"perm/x.cpp": "void f(HostContext* c) {\n  c\n    ->\n  system_info (16, 0, 0);\n}\n"},
                "perm/x.cpp:4: perm/ calls the host's system_info"),
            "a service of another layer": (
                {"distributions/x.cpp": "void f(HostContext* c) { c->name_value_get(0, 0, 0, 0, 0); }\n"},
                "calls the host's name_value_get"),
            "an operation the layer is not given": (
                {"engines/x.cpp": "void f(HostContext* c) { c->current_task(c); }\n"}, "current_task"),
            "a bare status": ({"stream/x.cpp": "unsigned s = 0x8C7FE851u;\n"}, "write QV_RNG_REGISTERED"),
            "bare flags": ({"engines/x.cpp": "void f(RngMethod* m) { m->flags = 0x1017; }\n"}, "as flags"),
            "bare hex in a registration table": (
                {"perm/registration.cpp": "Entry e{0x42};\n"}, "registration table"),
        }
        for what, (files, expected) in cases.items():
            with self.subTest(what):
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
