#!/usr/bin/env python3
"""The real program, driven as a person drives it: one scenario per run.

    scenarios.py <tagwright executable> <artefacts folder> <scenario>
    scenarios.py --list

Each scenario starts in a fresh home and settings folder on a desktop of its own (see
harness.py); its screenshots are kept under <artefacts folder>/<scenario>.

The scenarios are those of the files beside this one named <concern>_scenarios.py, each of
which lists its own in a dict SCENARIOS (name: function of the desktop and a start function).
A new file of them needs nothing more to be run.
"""

import glob
import importlib
import os

import harness


def all_scenarios():
    here = os.path.dirname(os.path.abspath(__file__))
    scenarios = {}
    for path in sorted(glob.glob(os.path.join(here, "*_scenarios.py"))):
        module = importlib.import_module(os.path.basename(path)[:-len(".py")])
        for name, scenario in module.SCENARIOS.items():
            if name in scenarios:
                raise SystemExit(f"{path}: the scenario {name!r} is named twice")
            scenarios[name] = scenario
    return scenarios


if __name__ == "__main__":
    harness.main(all_scenarios())
