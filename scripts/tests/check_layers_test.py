#!/usr/bin/env python3
"""scripts/check-layers over small trees: each bans an include that the include paths would let
through, and lets tests and the named exception be."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECK = os.path.join(SCRIPTS, 'check-layers')
DOC = os.path.join(os.path.dirname(SCRIPTS), 'docs', 'architecture.md')

# Headers of the program that the probes include.
PROGRAM_HEADERS = ['app/base/probe_base.h', 'app/state/probe_state.h', 'app/panel/probe_panel.h',
                   'app/system/protected_tree_platform.h', 'orvia_ui/runtime/probe_kit.h',
                   'lifetime/probe_lifetime.h']


def page():
    with open(DOC, encoding='utf-8') as f:
        return f.read()


def run_check(files, doc=None):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'docs'))
        with open(os.path.join(root, 'docs', 'architecture.md'), 'w', encoding='utf-8') as f:
            f.write(doc if doc is not None else page())
        for rel, text in {**{h: '#pragma once\n' for h in PROGRAM_HEADERS}, **files}.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class NeverIncludes(unittest.TestCase):
    def check_cases(self, cases, refusal):
        """Each (source, include, refused) case: a refused include is named with `refusal`."""
        for source, target, refused in cases:
            with self.subTest(source=source, include=target):
                rc, out = run_check({source: f'#include "{target}"\n'})
                if refused:
                    self.assertEqual(rc, 1, out)
                    self.assertIn(f'{source}: includes "{target}"', out)
                    self.assertIn(refusal, out)
                else:
                    self.assertEqual(rc, 0, out)

    def test_the_bans_hold_against_the_include_paths(self):
        cases = [
            # (source, include, refused)
            ('orvia_ui/lists/probe_kit.cpp', 'state/probe_state.h', True),
            ('orvia_ui/lists/probe_kit.cpp', 'app/panel/probe_panel.h', True),
            ('devpanel/probe_devpanel.cpp', 'panel/probe_panel.h', True),
            ('devpanel/support/probe_support.cpp', 'app/base/probe_base.h', True),
            ('devcore/probe_devcore.cpp', 'base/probe_base.h', True),
            ('helper/probe_helper.cpp', 'state/probe_state.h', True),
            ('helper/service/probe_service.h', 'app/panel/probe_panel.h', True),
            # Their tests drive the program; the helper shares the one protected-location check.
            ('devcore/tests/probe_devcore_test.cpp', 'state/probe_state.h', False),
            ('devpanel/tests/probe_devpanel_test.cpp', 'panel/probe_panel.h', False),
            ('helper/probe_helper.cpp', 'system/protected_tree_platform.h', False),
            # The program itself uses its own layers as before.
            ('app/panel/probe_panel_user.cpp', 'state/probe_state.h', False),
        ]
        self.check_cases(cases, 'never includes')

    def test_the_foundation_sits_below_the_program_and_the_kit(self):
        cases = [
            # (source, include, refused)
            ('app/base/probe_base_user.cpp', 'lifetime/probe_lifetime.h', False),
            ('orvia_ui/lists/probe_kit.cpp', 'lifetime/probe_lifetime.h', False),
            ('lifetime/probe_lifetime_user.h', 'lifetime/probe_lifetime.h', False),
            ('lifetime/probe_lifetime_user.h', 'base/probe_base.h', True),
            ('lifetime/probe_lifetime_user.h', 'orvia_ui/runtime/probe_kit.h', True),
            ('contract/probe_contract.h', 'app/state/probe_state.h', True),
        ]
        self.check_cases(cases, 'includes nothing of the project')

    def test_a_page_without_the_bans_is_refused(self):
        without = '\n'.join(l for l in page().splitlines() if not l.startswith('Never includes:'))
        rc, out = run_check({}, doc=without)
        self.assertNotEqual(rc, 0)
        self.assertIn('"Never includes:"', out)


if __name__ == '__main__':
    unittest.main()
