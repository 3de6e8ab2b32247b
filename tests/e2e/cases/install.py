"""The installed program: the build's install step lays it out with what it
loads, and the tree runs from wherever it is moved as a whole."""

import os
import subprocess

from cases.launch import failed_start
from harness import case, check, equal

EXTENSION = "norva-web-extension.so"


def install_and_move(s):
    """Installs the build into a prefix, moves the prefix and returns the
    moved prefix with the program's own file in it."""
    check(s.build and s.cmake, "run.py was not given the build folder and cmake")
    first = os.path.join(s.home, "installed")
    r = subprocess.run([s.cmake, "--install", s.build, "--prefix", first], capture_output=True, text=True)
    check(r.returncode == 0, f"the install failed ({r.returncode}): {r.stdout}{r.stderr}")
    prefix = os.path.join(s.home, "moved")
    os.rename(first, prefix)

    command = os.path.join(prefix, "bin", "quillmarsh")
    program = os.path.realpath(command)
    check(os.path.commonpath([program, prefix]) == prefix, f"the command leads out of the tree: {program}")
    check(os.access(program, os.X_OK), f"the program is not executable: {program}")
    extensions = os.path.join(os.path.dirname(program), "web-extensions")
    equal(sorted(os.listdir(extensions)), [EXTENSION], "the extension folder")
    installed = sorted(os.path.relpath(os.path.join(d, f), prefix)
                       for d, _, files in os.walk(prefix) for f in files)
    expected = sorted(os.path.relpath(p, prefix) for p in (command, program, os.path.join(extensions, EXTENSION)))
    equal(installed, expected, "the installed files")
    return prefix, command, os.path.join(extensions, EXTENSION)


@case
def an_installed_tree_runs_after_it_is_moved(s):
    prefix, command, extension = install_and_move(s)
    p = s.start("probe:fallback", program=command)
    r = s.hosted.report(kind="fallback")
    # The fallback's answers come through the web process extension.
    equal(r["first"], {"ok": False, "error": "Command plugin:window|set_title not allowed by ACL"}, "the first call")
    equal(r["second"], {"ok": False, "error": "Command plugin:event|listen not allowed by ACL"}, "the second call")
    equal(r["blocked"], [True, True], "both went as fallback messages")
    loaded = set()
    for pid in p.web_processes():
        with open(f"/proc/{pid}/maps") as f:
            loaded |= {line.split()[-1] for line in f if EXTENSION in line}
    equal(loaded, {extension}, "the extension the web processes loaded")
    check(p.running(), "the program runs")
    equal(p.own_stderr(), "", "standard error")


@case
def a_moved_tree_without_its_extension_stops_the_start(s):
    prefix, command, extension = install_and_move(s)
    os.remove(extension)
    m = failed_start(s, command)
    equal(m["thread"], "main", "thread")
    equal(m["message"], "Failed to setup app: the web process extension is missing: " + extension, "message")
    equal(s.hosted.hits, [], "nothing was loaded")
