#!/usr/bin/env python3
"""dialogs_interactive.py -- zekmake.exe's msgbox, menu and input in real windows.

An Xvfb server of our own shows a Wine desktop window; each session runs one script in it and
answers its boxes and dialogs with xdotool (keys, mouse clicks, closing), one step per window, then
checks the lines the script printed. A screenshot of each kind of window is kept in the artefact
folder given as the third argument.
"""
import os, subprocess, sys, time, unittest, zipfile

from zekrun import ZEKMAKE, WINE_RUN, ZekTest, main

ARTEFACTS = sys.argv[3]
DESKTOP = "zekdlg,800x600"

# The list's strings in descending order, with a number in element 2 (passed over), the end at 5
# and one more string after that gap (never shown): zebra sorts to position 3, apple (the last
# element) to 0.
FRUITS = ("defstra f\nf = 'zebra'\nf[1] = 'pear'\nf[2] = 5\nf[3] = 'mango'\nf[4] = 'apple'\n"
          "f[6] = 'aardvark'\ndefstr s\ndefint r\n")
MENU = "writeln(menu('Pick a fruit', f, 10))\n"
INPUT = "s = '{}'\nr = input('Your name', '{}', &s)\nwriteln(r, ' ', s)\n"


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, env=os.environ).stdout


def keys(*names):
    return lambda w: (xdo("windowfocus", "--sync", w), xdo("key", "--delay", "60", *names))


def typed(text, *then):
    return lambda w: (xdo("windowfocus", "--sync", w), xdo("key", "End"), xdo("type", text),
                      xdo("key", *then) if then else None)


def click(x, y, times=1):  # window-relative pixels
    return lambda w: (xdo("mousemove", "--window", w, str(x), str(y)),
                      xdo("click", "--repeat", str(times), "--delay", "80", "1"))


# Where things are in the dialogs as Wine draws them (frame, caption, then dialog units scaled).
MENU_ITEM = lambda i: (40, 40 + 13 * i)
INPUT_OK, INPUT_CANCEL = (59, 82), (468, 82)


class Dialogs(ZekTest):
    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTEFACTS, exist_ok=True)
        read, write = os.pipe()
        cls.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            os.environ["DISPLAY"] = ":" + f.readline().strip()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def window(self, caption, gone, timeout=30):
        """The first window captioned exactly caption that has not closed yet."""
        end = time.time() + timeout
        while time.time() < end:
            found = [w for w in xdo("search", "--onlyvisible", "--name", f"^{caption}$").split() if w not in gone]
            if found:
                time.sleep(0.3)  # let it paint
                return found[0]
            time.sleep(0.1)
        self.fail(f"no window {caption!r} appeared")

    def screenshot(self, name):
        """The Wine desktop, cut down to the windows on it (the plain background trimmed away)."""
        screen = subprocess.run(["import", "-window", "root", "png:-"], check=True, capture_output=True).stdout
        subprocess.run(["convert", "png:-", "-crop", "800x600+0+0", "+repage", "-fuzz", "2%", "-trim",
                        "+repage", os.path.join(ARTEFACTS, name + ".png")], input=screen, check=True)

    def session(self, script, steps, expected, script_path="t.zek"):
        """Runs script; steps are (caption, action, screenshot or None, closes); checks its lines."""
        if script is not None:
            with open(self.path(script_path), "w") as f:
                f.write(script)
        exe = "Z:" + os.path.abspath(ZEKMAKE).replace("/", "\\")
        proc = subprocess.Popen([WINE_RUN, "explorer", "/desktop=" + DESKTOP, exe, script_path],
                                cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        gone = set()
        try:
            for caption, action, shot, closes in steps:
                w = self.window(caption, gone)
                if shot:
                    self.screenshot(shot)
                action(w)
                if closes:
                    end = time.time() + 10
                    while w in xdo("search", "--onlyvisible", "--name", f"^{caption}$").split():
                        self.assertLess(time.time(), end, f"{caption!r} stayed open")
                        time.sleep(0.1)
                    gone.add(w)
            out, err = proc.communicate(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        lines = out.decode("latin-1").replace("\r\n", "\n").splitlines()[1:]
        self.assertEqual((lines, err.decode("latin-1")), (expected, ""))

    def test_keyboard_and_mouse_answers(self):
        # The list box's type-ahead picks the item by its text: "z" finds zebra where sorting put it,
        # "a" apple. The long default fills the edit box past 511 characters; 511 are stored.
        long_default = "d" * 508
        self.session(FRUITS + MENU + MENU + INPUT.format("kept", "Ada") + INPUT.format("kept", long_default) +
                     "writeln(msgbox('word', '\\n', 5, 'MB_ICONINFORMATION'))\n"
                     "writeln(msgbox('Continue?', 'MB_YESNO', 'MB_ICONQUESTION'))\n" +
                     "writeln(msgbox('x', 'MB_ABORTRETRYIGNORE'))\n" * 3,
                     [("Pick a fruit", keys("z", "Return"), "menu", True),
                      ("Pick a fruit", keys("a", "Return"), None, True),
                      ("Your name", typed(" Lovelace"), "input", False),
                      ("Your name", click(*INPUT_OK), None, True),
                      ("Your name", typed("abcdef", "Return"), None, True),
                      ("zekmake", keys("Return"), "msgbox", True),
                      ("zekmake", keys("y"), "msgbox-yesno", True),
                      ("zekmake", keys("a"), None, True),
                      ("zekmake", keys("r"), None, True),
                      ("zekmake", keys("i"), None, True)],
                     ["3", "0", "1 Ada Lovelace", "1 " + long_default + "abc", "1", "2", "4", "5", "6"])

    def test_nothing_selected_double_click_empty_text_no(self):
        self.session(FRUITS + MENU + INPUT.format("kept", "abc") +
                     "writeln(msgbox('Continue?', 'MB_YESNO'))\n",
                     [("Pick a fruit", keys("Return"), None, False),
                      ("Error", keys("Return"), "menu-error", True),
                      ("Pick a fruit", click(*MENU_ITEM(3), times=2), None, True),
                      ("Your name", keys("End", "BackSpace", "BackSpace", "BackSpace", "Return"), None, True),
                      ("zekmake", keys("n"), None, True)],
                     ["3", "1 ", "3"])

    def test_cancel_and_close(self):
        self.session(FRUITS + MENU + INPUT.format("kept", "abc") + MENU + INPUT.format("kept", "x") +
                     INPUT.format("kept", "y") + "writeln(msgbox('x', 'MB_YESNOCANCEL'))\n",
                     [("Pick a fruit", keys("Escape"), None, True),
                      ("Your name", keys("Escape"), None, True),
                      ("Pick a fruit", keys("alt+F4"), None, True),
                      ("Your name", keys("alt+F4"), None, True),
                      ("Your name", click(*INPUT_CANCEL), None, True),
                      ("zekmake", keys("Escape"), None, True)],
                     ["-1", "0 kept", "-1", "0 kept", "0 kept", "0"])

    def test_example_asks_and_packs(self):
        example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "pack.zek")
        with open(example, "rb") as f:
            self.write("examples/pack.zek", f.read())
        self.write("examples/notes/readme.txt", "not a script")
        self.session(None,
                     [("What shall I pack\\?", keys("Home", "Down", "Return"), "example-menu", True),
                      ("Name of the archive", keys("Return"), None, True),
                      ("zekmake", keys("Return"), "example-done", True)],
                     ["zip: archiving the following files:", "examples\\pack.zek",
                      "packed examples\\*.zek into packed.zip"], script_path="examples\\pack.zek")
        with zipfile.ZipFile(self.path("packed.zip")) as z:
            self.assertEqual(z.namelist(), ["examples/pack.zek"])


if __name__ == "__main__":
    main(extra_args=1)
