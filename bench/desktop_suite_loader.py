"""The end-to-end suite's headless desktop and cases, for a benchmark that runs on them."""

import importlib.util
import os
import sys


def load_suite(build):
    """The suite module for the build folder `build`; it reads the folder from the command line
    as it loads, so the command line is left holding just that."""
    sys.argv = [sys.argv[0], build]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "desktop_suite.py")
    spec = importlib.util.spec_from_file_location("desktop_suite", path)
    suite = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(suite)
    return suite
