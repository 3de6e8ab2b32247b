"""Runs the program on a private X server, waits for its page to finish
loading, saves a screenshot and stops it."""

import os
import subprocess
import sys
import time

binary, args = sys.argv[1], sys.argv[2:]
shot = os.path.abspath(os.path.join("build", "quillmarsh-screenshot.png"))

r, w = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(w)
display = ":" + os.fdopen(r).readline().strip()
env = dict(os.environ, DISPLAY=display)
print(f"no display found: running Quillmarsh on the virtual display {display}")
program = subprocess.Popen([binary, *args], env=env)
status = 1
try:
    deadline = time.monotonic() + 30
    window = None
    while time.monotonic() < deadline and program.poll() is None:
        out = subprocess.run(["xdotool", "search", "--name", "^Quillmarsh$"], env=env,
                             capture_output=True, text=True).stdout.split()
        if out:
            window = out[-1]
            break
        time.sleep(0.2)
    if window is None:
        print("Quillmarsh did not open its window", file=sys.stderr)
    else:
        # The page (or the engine's error page when the address can't be
        # reached) settles within a few seconds.
        time.sleep(6)
        subprocess.run(["import", "-window", "root", shot], env=env, check=True)
        print(f"screenshot of the window saved to {shot}")
        status = 0
finally:
    if program.poll() is None:
        program.terminate()
        try:
            program.wait(5)
        except subprocess.TimeoutExpired:
            program.kill()
    elif status == 0:
        status = program.returncode
    xvfb.terminate()
sys.exit(status)
