"""Windows that the backend makes from settings other than the main window's
(the window group's create, refused in this program, would make them): a
probe program makes them on the Xvfb display and reads them back from the
X server."""

import json
import os
import shutil
import subprocess

from harness import case, check, equal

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
