"""End-to-end harness: the real program under Xvfb against a fixture site on
loopback. Pages report what they saw by POSTing JSON to /report."""

import contextlib
import ctypes
import http.server
import json
import os
import queue
import shutil
import signal
import socketserver
import subprocess
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "site")

# The test build compiles this address in as the hosted web application.
HOSTED_PORT = int(os.environ.get("QUILLMARSH_E2E_PORT", "47180"))
OTHER_PORT = HOSTED_PORT + 1


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def equal(actual, expected, what=""):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


def adopt_orphans():
    """Makes this process the reaper of every descendant orphaned on its
    watch (PR_SET_CHILD_SUBREAPER), so that whatever a run leaves running,
    however it detached, shows up among its children."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(36, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _children():
    me = str(os.getpid())
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            # The command name may hold spaces and parentheses: split after it.
            fields = stat[stat.rindex(")") + 2:].split()
            if fields[1] != me or fields[0] == "Z":
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except (OSError, ValueError, IndexError):
            continue
        found.append((int(entry), cmdline))
    return found


def _reap():
    with contextlib.suppress(ChildProcessError):
        while os.waitpid(-1, os.WNOHANG)[0] != 0:
            pass


def survivors(grace=10):
    """The children still running `grace` seconds after the run ended its
    own; ends them. Call it only once every process the run started has been
    waited for, since it reaps any child."""
    deadline = time.monotonic() + grace
    while True:
        _reap()
        left = _children()
        if not left or time.monotonic() >= deadline:
            break
        time.sleep(0.1)
    for pid, _ in left:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)
    if left:
        time.sleep(0.2)
        _reap()
    return left


# How AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer begin
# their reports.
_SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ",
                    "SUMMARY: UndefinedBehaviorSanitizer")


def sanitizer_report(text):
    """The first sanitizer report in a program's standard error, or None."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if any(m in line for m in _SANITIZER_MARKS):
            return "\n".join(lines[max(0, i - 1):])
    return None


class Site:
    """A fixture web server. `/` serves the scenario page; other paths come
    from site/ or from routes a case adds; POST /report collects reports."""

    def __init__(self, port, name):
        self.port = port
        self.name = name
        self.origin = f"http://127.0.0.1:{port}"
        self.scenario = "blank.html"
        self.routes = {}
        self.reports = queue.Queue()
        self.hits = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _send(self, status, body, ctype="text/html; charset=utf-8", headers=()):
                data = body if isinstance(body, bytes) else body.encode()
                self.send_response(status)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                for k, v in headers:
                    self.send_header(k, v)
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                site.hits.append(path)
                if path in site.routes:
                    status, body, ctype, headers = site.routes[path]
                    return self._send(status, body, ctype, headers)
                probe = None
                if path == "/" and site.scenario.startswith("probe:"):
                    probe = site.scenario[len("probe:"):]
                elif path.startswith("/probe/"):
                    probe = path[len("/probe/"):]
                if probe is not None:
                    page = ('<!doctype html><meta charset="utf-8"><title>probe</title>'
                            '<script src="/report.js"></script><script src="/probes.js"></script>'
                            f'<body><script>runProbe({json.dumps(probe)});</script></body>')
                    return self._send(200, page)
                name = site.scenario if path == "/" else path.lstrip("/")
                file = os.path.normpath(os.path.join(SITE, name))
                if not file.startswith(SITE) or not os.path.isfile(file):
                    return self._send(404, "not found", "text/plain")
                with open(file, "rb") as f:
                    body = f.read()
                ctype = "text/html; charset=utf-8"
                if file.endswith(".js"):
                    ctype = "text/javascript"
                body = body.replace(b"{{OTHER}}", f"http://127.0.0.1:{OTHER_PORT}".encode())
                body = body.replace(b"{{HOSTED}}", f"http://127.0.0.1:{HOSTED_PORT}".encode())
                self._send(200, body, ctype)

            def do_POST(self):
                path = urllib.parse.urlsplit(self.path).path
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if path == "/report":
                    try:
                        site.reports.put(json.loads(body))
                    except ValueError:
                        site.reports.put({"unparsable": body.decode("utf-8", "replace")})
                    return self._send(204, b"", "text/plain")
                self._send(404, "not found", "text/plain")

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

            def handle_error(self, request, client_address):
                pass  # a page torn down mid-request

        self.server = Server(("127.0.0.1", port), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def report(self, timeout=20, kind=None, program=None):
        """The next report (of the given kind, when set); with a program, a
        failure as soon as that program has ended."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure(f"no report{' of kind ' + kind if kind else ''} from the {self.name} site within {timeout}s")
            if program is not None and not program.running():
                raise Failure(f"the program ended (status {program.proc.returncode}) before its report"
                              f"{' of kind ' + kind if kind else ''}")
            try:
                r = self.reports.get(timeout=min(left, 0.5) if program is not None else left)
            except queue.Empty:
                continue
            if kind is None or r.get("kind") == kind:
                return r

    def no_report(self, seconds):
        try:
            r = self.reports.get(timeout=seconds)
        except queue.Empty:
            return
        raise Failure(f"unexpected report: {r!r}")

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def end_process(proc):
    """Asks a helper process to end, and kills it if it does not in time."""
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Bus:
    """A private session bus, so that the program and the services it starts
    through the bus (the accessibility bus) live and end with the run instead
    of each start autolaunching a bus that outlives it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="quillmarsh-bus-")
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:dir=" + self.dir,
             "--print-address=" + str(w)],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.address = f.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        end_process(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)


class Display:
    """A private desktop: an X server and a session bus of its own."""

    def __init__(self, size="1600x1200x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.bus = Bus()

    def close(self):
        self.bus.close()
        end_process(self.proc)

    def env(self):
        return dict(os.environ, DISPLAY=self.name, DBUS_SESSION_BUS_ADDRESS=self.bus.address)

    def run(self, *args, **kw):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=30, **kw)

    def screenshot(self, path):
        self.run("import", "-window", "root", path)
        return path


def sanitizer_settings():
    """The settings a sanitizer build reads, as this run has them, for a
    program or tool the case starts in an environment of its own."""
    return {k: os.environ[k] for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS") if k in os.environ}


class Program:
    """The program under test, with a home of its own."""

    def __init__(self, binary, display, home, args=(), env=None):
        self.stdout_path = os.path.join(home, "stdout.txt")
        self.stderr_path = os.path.join(home, "stderr.txt")
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": display.name,
            "DBUS_SESSION_BUS_ADDRESS": display.bus.address,
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            **(env or {}),
        }
        env.update(sanitizer_settings())
        for d in ("data", "cache", "config", "runtime"):
            os.makedirs(os.path.join(home, d), exist_ok=True)
        os.chmod(os.path.join(home, "runtime"), 0o700)
        self.out = open(self.stdout_path, "wb")
        self.err = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=self.out, stderr=self.err,
                                     stdin=subprocess.DEVNULL, start_new_session=True)

    def wait(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not exit within {timeout}s")

    def running(self):
        return self.proc.poll() is None

    def stdout(self):
        self.out.flush()
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        if self.err.closed:
            return self.final_stderr
        self.err.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def own_stderr(self):
        """Standard error without the engine's own start-up chatter about a
        missing system bus, which a bare container provokes, or about an
        accessibility bus that a loaded machine starts too slowly."""
        lines = [l for l in self.stderr().splitlines()
                 if "dbus" not in l.lower() and "d-bus" not in l.lower()
                 and "accessibility bus" not in l.lower() and "a11y" not in l.lower() and l.strip()]
        return "\n".join(lines)

    def web_processes(self):
        out = subprocess.run(["pgrep", "-s", str(self.proc.pid), "-f", "WebKitWebProcess"],
                             capture_output=True, text=True).stdout
        return [int(p) for p in out.split()]

    def stop(self):
        if self.running():
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(5)
        else:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.proc.pid, signal.SIGKILL)
        self.out.close()
        self.err.close()
        # Kept for the checks that follow the case, once its home is gone.
        with open(self.stderr_path, "rb") as f:
            self.final_stderr = f.read().decode("utf-8", "replace")


class Session:
    """One case's world: a display, the two fixture sites and a home."""

    def __init__(self, binary, tools, artifacts):
        self.binary = binary
        self.tools = tools
        self.artifacts = artifacts
        self.display = Display()
        self.hosted = Site(HOSTED_PORT, "hosted")
        self.other = Site(OTHER_PORT, "other")
        self.home = tempfile.mkdtemp(prefix="quillmarsh-e2e-")
        self.programs = []
        self.helpers = []
        self.build = self.cmake = None

    def helper(self, args, env=None):
        """Another program on the display, ended with the session."""
        env = env or dict(self.display.env(), HOME=self.home)
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        self.helpers.append(proc)
        return proc

    def window_manager(self, timeout=15):
        """Runs openbox on the display, so windows are activated as on a
        desktop; returns once it manages the screen."""
        if shutil.which("openbox") is None:
            raise Failure("openbox is not installed (scripts/setup.sh)")
        proc = self.helper(["openbox", "--sm-disable"])
        deadline = time.monotonic() + timeout
        while self.display.run("xdotool", "get_desktop").returncode != 0:
            check(proc.poll() is None, "openbox ended")
            check(time.monotonic() < deadline, "openbox did not take the screen")
            time.sleep(0.1)
        return proc

    def other_window(self, name, x, y, width, height):
        """A window of another client at that place; returns its id."""
        self.helper([os.path.join(self.tools, "xwin"), "window", name, str(x), str(y), str(width), str(height)])
        return self.window_id(name)

    def active_window(self, wid, timeout=15):
        """Waits until the window manager reports the window as active."""
        deadline = time.monotonic() + timeout
        while True:
            active = self.display.run("xdotool", "getactivewindow").stdout.strip()
            if active == str(wid):
                return
            check(time.monotonic() < deadline, f"window {wid} did not become active (active: {active!r})")
            time.sleep(0.1)

    def commands(self):
        """Every command address of the shell's tables."""
        out = subprocess.run([os.path.join(self.tools, "print_commands")], capture_output=True, text=True,
                             check=True).stdout
        return json.loads(out)

    def serve_commands(self):
        body = json.dumps(self.commands())
        for site in (self.hosted, self.other):
            site.routes["/commands.json"] = (200, body, "application/json", ())

    def tool(self, name):
        """A test program or helper built beside the tools; missing is a failure."""
        path = os.path.abspath(os.path.join(self.tools, name))
        check(os.path.exists(path), f"the test tool {name} is not built")
        return path

    def start(self, scenario="blank.html", args=(), program=None, env=None):
        self.hosted.scenario = scenario
        p = Program(program or self.binary, self.display, self.home, args, env)
        self.programs.append(p)
        return p

    def window_id(self, name="Quillmarsh", timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = self.display.run("xdotool", "search", "--name", "^" + name + "$")
            ids = r.stdout.split()
            if ids:
                return ids[-1]
            time.sleep(0.1)
        raise Failure(f"no window named {name!r}")

    def menu_labels(self, timeout=15):
        """The labels of the program's menu bar, [{title, items: [label, or
        None for a separator]}], as the GTK module of menu_module_env() wrote
        them from inside the program."""
        path = os.path.join(self.home, "menu.json")
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise Failure("the menu bar's labels were not written")
            time.sleep(0.1)
        with open(path) as f:
            return json.load(f)

    def menu_module_env(self):
        return {"GTK_MODULES": self.tool("menu_labels.so"),
                "QUILLMARSH_E2E_MENU_FILE": os.path.join(self.home, "menu.json")}

    def xtool(self, *args):
        return self.display.run(os.path.join(self.tools, "xwin"), *args)

    def key(self, keys, window=None):
        wid = window or self.window_id()
        self.display.run("xdotool", "windowfocus", "--sync", wid)
        return self.display.run("xdotool", "key", "--clearmodifiers", keys)

    def screenshot(self, name):
        os.makedirs(self.artifacts, exist_ok=True)
        return self.display.screenshot(os.path.join(self.artifacts, name))

    def close(self):
        for p in self.programs:
            p.stop()
        for h in self.helpers:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(h.pid, signal.SIGKILL)
            h.wait(5)
        self.hosted.close()
        self.other.close()
        self.display.close()
        shutil.rmtree(self.home, ignore_errors=True)
