#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Verdalis developers
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program as a screen reader sees it: through AT-SPI, on an Xvfb and a
session bus of the test's own.

Usage: tst_atspi.py PATH-TO-VERDALIS

Checks that the application "Verdalis" is on the accessibility bus, that every control
of its main window has a name (the boxes keep theirs when emptied), that pressing 查询
through the Action interface searches, that the status line tells the change, and that
the result list's menu, while it is up, is in the tree with its entries named.
Every wait is for a state, with a time limit.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# What the main window holds, by role: the names a screen reader reads.
EXPECTED = {
    "combo box": ["中文名", "科名"],
    "radio button": ["模糊", "精确"],
    "list": ["查询结果"],
    "push button": ["查询", "说明", "关于"],
    "label": ["状态"],
}
FOUND = re.compile(r"^找到\d+种植物 - 支持中国自由软件$")

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def start_xvfb():
    """An Xvfb on a display it picks itself; returns the process and ":N"."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            c = pipe.read(1)
            if not c:
                break
            number += c
    if not number.strip():
        sys.exit("Xvfb did not start (package xvfb)")
    return xvfb, ":" + number.decode().strip()


def start_window_manager():
    """openbox, once it has taken over the screen: it activates the program's window as a
    desktop does, and only the active window's controls take the focus."""
    openbox = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        check_wm = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True)
        if b"window id" in check_wm.stdout:
            return openbox
        time.sleep(0.1)
    sys.exit("openbox did not take over the screen")


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main(program):
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="verdalis-atspi-")
    verdalis = None
    openbox = None
    try:
        os.environ["DISPLAY"] = display
        openbox = start_window_manager()
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(home, name)
            os.makedirs(path, mode=0o700)
            os.environ[name] = path

        # Importing starts the accessibility bus on the session bus (at-spi-bus-launcher),
        # so the program finds it; the listener is there before the program starts.
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        import pyatspi

        context = GLib.MainContext.default()
        descriptions = []

        def on_description(event):
            descriptions.append((event.source, event.source.description))

        pyatspi.Registry.registerEventListener(on_description, "object:property-change:accessible-description")

        def wait_for(condition, seconds, what):
            """Serves the bus until `condition()` holds; False after `seconds`."""
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                while context.pending():
                    context.iteration(False)
                try:
                    if condition():
                        return True
                except GLib.Error:
                    pass  # an object going or not there yet: ask again
                time.sleep(0.05)
            print("timed out waiting for " + what, flush=True)
            return False

        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        environment.pop("QT_QPA_PLATFORM", None)  # CTest's offscreen: the program is to use the X server
        environment.pop("WAYLAND_DISPLAY", None)
        log = open(os.path.join(home, "verdalis.log"), "wb")
        verdalis = subprocess.Popen([program], env=environment, stdout=log, stderr=subprocess.STDOUT)

        desktop = pyatspi.Registry.getDesktop(0)

        def application():
            for app in desktop:
                if app is not None and app.name == "Verdalis":
                    return app
            return None

        if not check(wait_for(lambda: application() is not None, 60, "the application"),
                     'the application "Verdalis" is on the accessibility bus'):
            return
        app = application()
        # Read every value from the program, not from what the bus last said.
        app.set_cache_mask(Atspi.Cache.NONE)

        def main_window():
            for window in app:
                if window is not None and window.name == "Verdalis" and window.getRole() == pyatspi.ROLE_FRAME:
                    return window
            return None

        if not check(wait_for(lambda: main_window() is not None and main_window().childCount >= 9, 60,
                              "the main window"), "the main window is a frame named Verdalis"):
            return
        window = main_window()

        controls = {}
        for child in window:
            controls.setdefault(child.getRoleName(), []).append(child)
            print("      %-13s %s | %s" % (child.getRoleName(), child.name, child.description), flush=True)
        for role, names in EXPECTED.items():
            found = [control.name for control in controls.get(role, [])]
            check(found == names, "%s: %s (found %s)" % (role, ", ".join(names), ", ".join(found)))
        check(all(child.name for child in window), "every control of the main window has a name")

        def control(role, name):
            return next(c for c in controls.get(role, []) if c.name == name)

        name_box = control("combo box", "中文名")
        family_box = control("combo box", "科名")
        result_list = control("list", "查询结果")
        status = control("label", "状态")
        search = control("push button", "查询")

        # A keyword typed into the name box's text field, then 查询 pressed as a screen
        # reader presses it: the search runs, and the status line says so.
        name_text = next(c for c in name_box if c.getRoleName() == "text")
        name_text.queryEditableText().setTextContents("兰")
        check(wait_for(lambda: name_text.queryText().getText(0, -1) == "兰", 10, "the typed keyword"),
              "the name box's text field takes a keyword")
        action = search.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check("Press" in names, "查询 has a Press action (%s)" % ", ".join(names))
        action.doAction(names.index("Press"))
        check(wait_for(lambda: FOUND.match(status.description or ""), 30, "the status line"),
              "after 查询 the status line reads " + repr(status.description))
        check(status.name == "状态", "the status line keeps its name")
        check(wait_for(lambda: any(FOUND.match(text or "") for source, text in descriptions), 10,
                       "the status line's event"),
              "the status line announced its change (object:property-change:accessible-description)")
        check(result_list.childCount > 0, "the result list holds what was found (%d)" % result_list.childCount)

        # Entering the family box empties it: it keeps its name all the same.
        check(wait_for(lambda: window.getState().contains(pyatspi.STATE_ACTIVE), 30, "the active window"),
              "the main window is active")
        family_text = next(c for c in family_box if c.getRoleName() == "text")
        family_box.queryComponent().grabFocus()
        check(wait_for(lambda: family_text.queryText().getText(0, -1) == "", 10, "the family box emptied"),
              "entering the family box empties it")
        check(family_box.name == "科名", "the entered family box is still named 科名 (%r)" % family_box.name)
        check(not name_box.getState().contains(pyatspi.STATE_ENABLED), "entering it disabled the name box")

        # The result list's menu, opened by the menu key on the list: below the main window,
        # its entries named, the copies of the row the keyboard reached enabled. Tab goes
        # on from the family box to the list.
        subprocess.run(["xdotool", "key", "Tab"], check=False)
        check(wait_for(lambda: result_list.getState().contains(pyatspi.STATE_FOCUSED), 10, "the focused list"),
              "Tab brings the focus to the result list")

        def list_menu():
            for child in window:
                if child is not None and child.getRoleName() in ("popup menu", "menu"):
                    return child
            return None

        subprocess.run(["xdotool", "key", "Menu"], check=False)
        if check(wait_for(lambda: list_menu() is not None and list_menu().childCount >= 4, 10, "the list's menu"),
                 "the result list's menu is below the main window"):
            menu = list_menu()
            entries = {}
            for item in menu:
                if item is not None and item.name:
                    entries[item.name] = item
                    print("      %-13s %s" % (item.getRoleName(), item.name), flush=True)
            check(menu.name == "查询结果菜单", "the menu is named (%r)" % menu.name)
            check(all(name in entries for name in ("复制中文名", "复制学名", "复制中文名和学名", "导出…")),
                  "its entries are named: " + ", ".join(entries))
            check("复制中文名" in entries and entries["复制中文名"].getState().contains(pyatspi.STATE_ENABLED),
                  "复制中文名 is enabled: the keyboard made a row current")
            subprocess.run(["xdotool", "key", "Escape"], check=False)
            check(wait_for(lambda: list_menu() is None, 10, "the menu closed"), "Escape closes the menu")

        # 关于, pressed: the About window's links are links a keyboard reaches.
        about_button = control("push button", "关于")
        about_action = about_button.queryAction()
        about_action.doAction([about_action.getName(i) for i in range(about_action.nActions)].index("Press"))

        def about_window():
            for child in app:
                if child is not None and child.name == "关于" and child.getRoleName() == "dialog":
                    return child
            return None

        if not check(wait_for(lambda: about_window() is not None and about_window().childCount >= 8, 30,
                              "the About window"), "关于 opens a dialog named 关于"):
            return
        links = []
        for child in about_window():
            print("      %-13s %s | %s" % (child.getRoleName(), child.name, child.description), flush=True)
            if child.getRoleName() == "link":
                links.append(child)
        check([link.name for link in links][0::2] == ["作者主页", "即时通信聊天"] and len(links) == 3,
              "its three links: " + ", ".join(link.name for link in links))
        check(all(link.getState().contains(pyatspi.STATE_FOCUSABLE) for link in links), "each link takes the focus")
        check(all(child.name for child in about_window()), "every control of the About window has a name")
    finally:
        if verdalis is not None:
            stop(verdalis)
            if failures:
                with open(os.path.join(home, "verdalis.log"), "rb") as log:
                    sys.stdout.write("the program's output:\n" + log.read().decode(errors="replace"))
        if openbox is not None:
            stop(openbox)
        stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if "VERDALIS_ATSPI_BUS" not in os.environ:
        # A session bus of the test's own, gone when the test ends.
        for tool in ("dbus-run-session", "Xvfb", "openbox", "xprop", "xdotool"):
            if not shutil.which(tool):
                sys.exit("%s is needed (see scripts/setup.sh)" % tool)
        environment = dict(os.environ, VERDALIS_ATSPI_BUS="1")
        sys.exit(subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] + sys.argv[1:],
                                 env=environment))
    main(os.path.abspath(sys.argv[1]))
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    sys.exit(1 if failures else 0)
