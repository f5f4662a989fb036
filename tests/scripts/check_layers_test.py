#!/usr/bin/env python3
"""scripts/check-layers on small trees: a README with three layers and the
sources that keep to them or not."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

README = (
    "| folder | what |\n"
    "|---|---|\n"
    "| `game/` | the game, in layers from the bottom up: `app/` (the services), `ui/common/` (widgets, `UiServices`),"
    " `level/` (the level) |\n"
)


class CheckLayers(unittest.TestCase):
    def tree(self, files, readme=README):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root], check=False))
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as out:
            out.write(readme)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        return root

    def run_on(self, root):
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout

    def test_includes_and_links_downward_pass(self):
        root = self.tree({
            "game/app/A.h": "#pragma once\n",
            "game/ui/common/W.h": "#pragma once\n",
            "game/ui/common/W.cpp": '#include "W.h"\n#include "game/app/A.h"\n#include "engine/core/Id.h"\n'
                                    '#include <json/value.h>\n#include "sqrat.h"\n',
            "game/level/L.cpp": '#include "game/ui/common/W.h"\n#include "../app/A.h"\n#include <game/app/A.h>\n'
                                '#include "../../engine/core/Id.h"\n',
            "game/level/L.inl": '#  include "../ui/common/W.h"\n',
            "game/level/CMakeLists.txt": "grelt_library(zorva_level SOURCES L.cpp PUBLIC zorva_ui_common zorva_app)\n",
        })
        self.assertEqual(self.run_on(root), (0, ""))

    def test_each_include_or_link_upward_is_named_and_fails(self):
        cases = [
            ("game/app/A.cpp", '#include "game/app/A.h"\n\n#include "game/level/L.h"\n',
             "game/app/A.cpp:3: game/app includes game/level/L.h, a layer above it"),
            ("game/ui/common/W.cpp", '#include "game/level/L.h"\n',
             "game/ui/common/W.cpp:1: game/ui/common includes game/level/L.h, a layer above it"),
            ("game/ui/common/CMakeLists.txt", "# links zorva_level in a comment only\ngrelt_library(zorva_ui_common\n"
             "  PUBLIC zorva_app zorva_level)\n",
             "game/ui/common/CMakeLists.txt:3: game/ui/common links zorva_level, a layer above it"),
            ("game/app/B.h", '#include "game/scenes/S.h"\n',
             "game/app/B.h:1: includes game/scenes/S.h, a folder README.md does not list"),
            ("game/scenes/S.cpp", "\n", "game/scenes/S.cpp: game/scenes is not in README.md's list of layers"),
            ("game/scenes/S.inl", "\n", "game/scenes/S.inl: game/scenes is not in README.md's list of layers"),
            # Every form the compiler takes, in every kind of file.
            ("game/app/C.cpp", '#include "../level/L.h"\n',
             "game/app/C.cpp:1: game/app includes ../level/L.h (game/level/L.h), a layer above it"),
            ("game/ui/common/X.h", '#include "./../../level/L.h"\n',
             "game/ui/common/X.h:1: game/ui/common includes ./../../level/L.h (game/level/L.h), a layer above it"),
            ("game/app/D.cpp", '#include "../../game/level/L.h"\n',
             "game/app/D.cpp:1: game/app includes ../../game/level/L.h (game/level/L.h), a layer above it"),
            ("game/app/E.cpp", "#include <game/level/L.h>\n",
             "game/app/E.cpp:1: game/app includes game/level/L.h, a layer above it"),
            ("game/app/F.cpp", '#include "game/app/../level/L.h"\n',
             "game/app/F.cpp:1: game/app includes game/app/../level/L.h (game/level/L.h), a layer above it"),
            ("game/app/G.cpp", '  #  include"game/level/L.h"\n',
             "game/app/G.cpp:1: game/app includes game/level/L.h, a layer above it"),
            ("game/app/A.inl", '#include "game/level/L.h"\n',
             "game/app/A.inl:1: game/app includes game/level/L.h, a layer above it"),
            ("game/app/A.hpp", "#include <game/ui/common/W.h>\n",
             "game/app/A.hpp:1: game/app includes game/ui/common/W.h, a layer above it"),
            ("game/app/H.cpp", '#include "../scenes/S.h"\n',
             "game/app/H.cpp:1: includes ../scenes/S.h (game/scenes/S.h), a folder README.md does not list"),
        ]
        for path, text, line in cases:
            with self.subTest(path=path):
                status, out = self.run_on(self.tree({path: text}))
                self.assertEqual(status, 1)
                self.assertIn(line, out.splitlines())

    def test_a_quoted_include_is_the_file_beside_it_when_there_is_one(self):
        # As the compiler reads it: "sub/../../level/L.h" from game/app is
        # game/level/L.h while game/app/sub exists, and otherwise a path from
        # the root, which leaves the repository.
        include = {"game/level/L.h": "#pragma once\n", "game/app/A.cpp": '#include "sub/../../level/L.h"\n'}
        status, out = self.run_on(self.tree(dict(include, **{"game/app/sub/K.h": "#pragma once\n"})))
        self.assertEqual(status, 1)
        self.assertIn("game/app/A.cpp:1: game/app includes sub/../../level/L.h (game/level/L.h), a layer above it",
                      out.splitlines())
        self.assertEqual(self.run_on(self.tree(include)), (0, ""))

    def test_a_readme_without_the_game_row_fails(self):
        status, out = self.run_on(self.tree({"game/app/A.h": "\n"}, readme="# nothing here\n"))
        self.assertEqual(status, 1)
        self.assertIn("no game/ row", out)


if __name__ == "__main__":
    unittest.main()
