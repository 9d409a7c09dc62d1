#!/usr/bin/env python3
"""scripts/check-unreferenced over a small tree compiled here: a function that nothing calls
fails it; one called from a test or from its own unit (inlined there) does not."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK = os.path.join(SCRIPTS, 'check-unreferenced')
COMPILER = shutil.which('clang++-16') or shutil.which('clang++') or shutil.which('c++')

LIBRARY = '''namespace veldra {
int used(int x) { return x + 1; }
int calledHere(int x) { return x * 3; }
int viaHere(int x) { return calledHere(x) + 2; }
%s
}
'''
TEST = '''namespace veldra { int used(int); int viaHere(int); }
int main() { return veldra::used(1) + veldra::viaHere(2); }
'''


def run_check(planted=''):
    with tempfile.TemporaryDirectory() as root:
        build = os.path.join(root, 'build')
        os.makedirs(os.path.join(root, 'app', 'tests'))
        os.makedirs(build)
        units = {'app/probe.cpp': LIBRARY % planted, 'app/tests/probe_test.cpp': TEST}
        entries = []
        for rel, text in units.items():
            src = os.path.join(root, rel)
            with open(src, 'w', encoding='utf-8') as f:
                f.write(text)
            out = rel.replace('/', '_') + '.o'
            command = [COMPILER, '-O2', '-c', src, '-o', out]
            subprocess.run(command, cwd=build, check=True)
            entries.append({'directory': build, 'file': src, 'arguments': command})
        with open(os.path.join(build, 'compile_commands.json'), 'w', encoding='utf-8') as f:
            json.dump(entries, f)
        done = subprocess.run([sys.executable, CHECK, root, build, 'app'], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


@unittest.skipUnless(COMPILER and shutil.which('llvm-nm') and shutil.which('llvm-readelf'), 'no compiler or LLVM tools')
class Unreferenced(unittest.TestCase):
    def test_every_function_reached_passes(self):
        rc, out = run_check()
        self.assertEqual(rc, 0, out)

    def test_a_planted_unused_function_fails(self):
        rc, out = run_check('int forgotten(int x) { return x - 7; }')
        self.assertEqual(rc, 1, out)
        self.assertIn('veldra::forgotten(int) is referenced nowhere (app/probe.cpp)', out)
        self.assertNotIn('calledHere', out)  # inlined into its caller, still named in its unit


if __name__ == '__main__':
    unittest.main()
