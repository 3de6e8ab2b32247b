"""Windows that the backend makes from settings other than the main window's
(the window group's create, refused in this program, would make them): a
probe program makes them on the Xvfb display and reads them back from the
X server."""

import json
import os
import shutil
import subprocess

from harness import case, check, equal, sanitizer_settings

# The screen's work area as a window manager publishes it (the display is 1600 x 1200).
AREA = (100, 50, 1200, 900)


def probe_env(s, env=None):
    home = os.path.join(s.home, "probe")
    os.makedirs(home, exist_ok=True)
    run_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": s.display.name, "HOME": home,
               "DBUS_SESSION_BUS_ADDRESS": s.display.env()["DBUS_SESSION_BUS_ADDRESS"],
               "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "XDG_CACHE_HOME": os.path.join(home, "cache"), "XDG_RUNTIME_DIR": s.home, "NO_AT_BRIDGE": "1",
               "LANG": "C.UTF-8"}
    run_env.update(sanitizer_settings())
    run_env.update(env or {})
    return run_env


def probe(s, *settings, env=None):
    """The windows made from the settings, as the X server holds them, by label."""
    run_env = probe_env(s, env)
    r = subprocess.run([os.path.join(s.tools, "window_probe"), *[json.dumps(x) for x in settings]], env=run_env,
                       capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"the probe failed ({r.returncode}): {r.stderr}")
    return {w["label"]: w for w in map(json.loads, r.stdout.splitlines())}


def work_area(s):
    """Publishes AREA as the work area, as a window manager would."""
    area = subprocess.Popen([os.path.join(s.tools, "xwin"), "workarea", *map(str, AREA)],
                            env=s.display.env(), stdout=subprocess.PIPE, text=True,
                            start_new_session=True)
    s.helpers.append(area)
    equal(area.stdout.readline().strip(), "ready", "the work area")


@case
def minimise_and_zoom_switches_reach_the_window_manager(s):
    # Motif function hints: what the window manager may do with the window.
    table = [
        ("all", {}, None),
        ("nomin", {"minimizable": False}, ["resize", "move", "maximize", "close"]),
        ("nomax", {"maximizable": False}, ["resize", "move", "minimize", "close"]),
        ("none", {"minimizable": False, "maximizable": False, "closable": False}, ["resize", "move"]),
        ("noclose", {"closable": False}, ["all", "close"]),  # all but close
    ]
    got = probe(s, *[dict(settings, label=label) for label, settings, _ in table])
    for label, settings, functions in table:
        equal(got[label]["functions"], functions, f"functions of {settings}")


@case
def prevent_overflow_keeps_the_window_inside_the_work_area(s):
    ax, ay, aw, ah = AREA
    right, bottom = ax + aw, ay + ah
    table = [
        # label, settings, expected place and size (x, y, width, height)
        ("margin", {"x": 1000, "y": 800, "width": 400, "height": 300,
                    "preventOverflow": {"width": 20, "height": 10}}, (right - 20 - 400, bottom - 10 - 300, 400, 300)),
        ("origin", {"x": 0, "y": 0, "width": 300, "height": 200, "preventOverflow": True}, (ax, ay, 300, 200)),
        ("big", {"width": 1500, "height": 1000, "preventOverflow": True}, (ax, ay, aw, ah)),
        ("bigmargin", {"width": 1500, "height": 1000, "preventOverflow": {"width": 30, "height": 40}},
         (ax + 30, ay + 40, aw - 60, ah - 80)),
        ("inside", {"x": 200, "y": 100, "width": 300, "height": 200, "preventOverflow": True}, (200, 100, 300, 200)),
        ("off", {"x": 1000, "y": 800, "width": 400, "height": 300, "preventOverflow": False}, (1000, 800, 400, 300)),
        ("absent", {"x": 1000, "y": 800, "width": 400, "height": 300}, (1000, 800, 400, 300)),
    ]
    work_area(s)
    got = probe(s, *[dict(settings, label=label, decorations=False) for label, settings, _ in table])
    for label, settings, expected in table:
        w = got[label]
        equal((w["x"], w["y"], w["width"], w["height"]), expected, f"window of {settings}")


def dark_system_theme(s):
    """A system theme that is the dark variant of a theme, as dark themes are named."""
    home = os.path.join(s.home, "probe")
    for name, colour in [("Probe", "#f0f0f0"), ("Probe-dark", "#202020")]:
        folder = os.path.join(home, "data", "themes", name, "gtk-3.0")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "gtk.css"), "w") as f:
            f.write("window { background-color: %s; }\n" % colour)
    config = os.path.join(home, "config", "gtk-3.0")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-theme-name=Probe-dark\n")


@case
def theme_light_forces_the_light_variant(s):
    dark_system_theme(s)
    light, dark = [0xf0] * 3, [0x20] * 3
    for theme, expected in [("light", light), ("dark", dark), (None, dark)]:
        got = probe(s, {"label": "w", "theme": theme})
        equal(got["w"]["background"], expected, f"background with theme {theme}")


def decimal_comma_locale(s):
    """The environment of a German locale, whose numbers take a decimal
    comma, made with localedef when the system lacks it."""
    check(shutil.which("localedef") is not None, "localedef is not installed (scripts/setup.sh)")
    folder = os.path.join(s.home, "locales")
    os.makedirs(folder, exist_ok=True)
    r = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(folder, "de_DE.UTF-8")],
                       capture_output=True, text=True, timeout=60)
    check(r.returncode == 0, f"localedef failed ({r.returncode}): {r.stderr}")
    env = {"LOCPATH": folder, "LC_ALL": "de_DE.UTF-8"}
    point = subprocess.run(["locale", "decimal_point"], env=dict(os.environ, **env), capture_output=True, text=True)
    equal(point.stdout.strip(), ",", "the decimal point of the made locale")
    return env


@case
def background_colour_holds_under_a_decimal_comma_locale(s):
    colour = [10, 20, 30, 128]
    for env in [{}, decimal_comma_locale(s)]:
        got = probe(s, {"label": "w", "backgroundColor": colour}, env=env)["w"]
        equal((got["background"], got["alpha"]), ([10, 20, 30], 128),
              f"background under {env.get('LC_ALL', 'C.UTF-8')}")


# Two store identifiers and their text forms.
STORE_ONE = [0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0]
STORE_ONE_NAME = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"
STORE_TWO = [0xde, 0xad, 0xbe, 0xef] * 4
STORE_TWO_NAME = "deadbeef-dead-beef-dead-beefdeadbeef"


def files_holding(folder, text, skip):
    """The files under the folder, but not under those in skip, that hold
    the text as the engine stores it (UTF-16 or UTF-8)."""
    needles = [text.encode("utf-16-le"), text.encode()]
    found = []
    for root, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if os.path.join(root, d) not in skip]
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                body = f.read()
            if any(n in body for n in needles):
                found.append(os.path.relpath(os.path.join(root, name), folder))
    return found


@case
def stores_of_their_own_keep_site_data_apart(s):
    data = os.path.join(s.home, "probe", "data", "window-probe")  # the probe's application folder
    own = os.path.join(s.home, "own-store")
    windows = [  # label, settings, the store's folder
        ("one", {"dataStoreIdentifier": STORE_ONE}, os.path.join(data, STORE_ONE_NAME)),
        ("two", {"dataStoreIdentifier": STORE_TWO}, os.path.join(data, STORE_TWO_NAME)),
        ("dir", {"dataDirectory": own}, own),
        ("both", {"dataDirectory": own, "dataStoreIdentifier": STORE_ONE}, os.path.join(own, STORE_ONE_NAME)),
        ("plain", {}, data),
    ]
    folders = [folder for _, _, folder in windows]
    settings = [dict(x, label=label, title="store-" + label, url=f"{s.hosted.origin}/store.html?{label}")
                for label, x, _ in windows]
    for run, before in [("first", lambda label: None), ("second", lambda label: "kept-by-" + label)]:
        p = subprocess.Popen([s.tool("window_probe"), "--page", "about:blank", *map(json.dumps, settings)],
                             env=probe_env(s), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             start_new_session=True)
        s.helpers.append(p)
        got = {}
        for _ in windows:
            r = s.hosted.report(kind="store", timeout=30)
            got[r["name"]] = r["before"]
        equal(got, {label: before(label) for label, _, _ in windows}, f"what each store held on the {run} run")
        for label, _, _ in windows:
            s.xtool("close", s.window_id("store-" + label))
        equal((p.wait(30), p.stderr.read()), (0, ""), f"the probe's exit status and standard error on the {run} run")
        if run == "first":
            for label, _, folder in windows:
                mine = files_holding(folder, "kept-by-" + label, [f for f in folders if f != folder])
                check(mine, f"{label}: its value is nowhere in {folder}")
                for other, _, elsewhere in windows:
                    if other != label:
                        equal(files_holding(elsewhere, "kept-by-" + label, [f for f in folders if f != elsewhere]),
                              [], f"{label}'s value in the store of {other}")


@case
def screen_capture_is_denied_while_camera_and_microphone_are_granted(s):
    # The engine's stand-in devices let the requests reach the shell; on a
    # bare display the engine would find no device and never ask.
    page = s.hosted.origin + "/capture.html"
    s.helper([os.path.join(s.tools, "window_probe"), "--page", page, "--mock-media", json.dumps({"label": "w"})],
              probe_env(s))
    s.hosted.report(kind="armed", timeout=30)
    wid = s.window_id("Norva App")
    s.display.run("xdotool", "mousemove", "--window", wid, "300", "300", "click", "1")
    r = s.hosted.report(kind="capture", timeout=30)
    equal((r["screen"], r["camera"], r["microphone"]), ("NotAllowedError", "granted", "granted"),
          "screen, camera, microphone")
