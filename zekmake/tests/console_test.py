"""console_test.py -- zekmake.exe reading its script from a console, a pipe, a file or NUL.

Run by ctest as `python3 console_test.py ZEKMAKE_EXE WINE_RUN_SH`. A pseudo-terminal stands in for
the keyboard: under Wine a terminal on standard input is the program's console. Standard output
goes to a file, so what zekmake prints is compared byte for byte.
"""
import os, select, subprocess, termios, time
from zekrun import ZEKMAKE, WINE_RUN, ZekTest, main

BANNER = "zekmake  v0.4  by the dosxkit developers\r\n"
NOTICE = "no filename specified, using stdin, press Ctrl+Z/Enter to quit\r\n"
HINT = ("usage: zekmake [-OPTION ...] SCRIPT [ARGUMENT ...], or zekmake < SCRIPT"
        " (all arguments reach the script)\r\n")
TYPED = b"writeln('typed ', argc)\rexit()\r"


class Console(ZekTest):
    def run_zek(self, args, stdin, typed=b""):
        """Runs zekmake with the given standard input; types `typed` at the terminal if it is one."""
        out_path, err_path = self.path("out"), self.path("err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            terminal = None
            if stdin == "console":
                terminal, stdin = os.openpty()
            proc = subprocess.Popen([WINE_RUN, ZEKMAKE, *args], cwd=self.work, stdin=stdin, stdout=out,
                                    stderr=err)
            if terminal is not None:
                self.type_at(terminal, stdin, proc, typed)
            proc.wait(timeout=60)
        with open(out_path, "rb") as f:
            out_bytes = f.read()
        with open(err_path, "rb") as f:
            err_bytes = f.read()
        return out_bytes.decode("latin-1"), err_bytes.decode("latin-1"), proc.returncode

    def type_at(self, terminal, slave, proc, typed):
        """Types once the console reads the terminal (Wine then leaves canonical mode, flushing what
        was typed before), then drains the terminal's echo until zekmake ends."""
        deadline = time.time() + 60
        while termios.tcgetattr(slave)[3] & termios.ICANON and proc.poll() is None:
            if time.time() > deadline:
                break
            time.sleep(0.01)
        os.close(slave)
        os.write(terminal, typed)
        while proc.poll() is None and time.time() < deadline:
            if select.select([terminal], [], [], 0.1)[0]:
                try:
                    os.read(terminal, 4096)
                except OSError:
                    break
        if proc.poll() is None:
            proc.kill()
        os.close(terminal)

    def test_console_gets_the_hint_pipes_files_and_nul_do_not(self):
        self.write("s.zek", "writeln('file ', argc)\n")
        rows = [
            # args, standard input, expected standard output
            ([], "console", BANNER + NOTICE + HINT + "typed 1\r\n"),
            (["-v"], "console", BANNER + NOTICE + HINT + "typed 2\r\n"),
            (["s.zek"], "console", BANNER + "file 2\r\n"),
            ([], subprocess.DEVNULL, BANNER + NOTICE),
            ([], "pipe", BANNER + NOTICE + "typed 1\r\n"),
            ([], "file", BANNER + NOTICE + "typed 1\r\n"),
        ]
        with open(self.path("typed.zek"), "wb") as f:
            f.write(TYPED.replace(b"\r", b"\n"))
        for args, stdin, expected in rows:
            with self.subTest(args=args, stdin=stdin):
                if stdin == "pipe":
                    reader, writer = os.pipe()
                    os.write(writer, TYPED.replace(b"\r", b"\n"))
                    os.close(writer)
                    result = self.run_zek(args, reader)
                    os.close(reader)
                elif stdin == "file":
                    with open(self.path("typed.zek"), "rb") as f:
                        result = self.run_zek(args, f)
                else:
                    result = self.run_zek(args, stdin, TYPED)
                self.assertEqual(result, (expected, "", 0))


if __name__ == "__main__":
    main()
