#!/usr/bin/env python3
"""archive_interop.py -- zekmake.exe's zip and unzip against Info-ZIP and Python's zipfile on real
trees (contents, times, names), and unzip of names that try to leave the destination on a real
drive (archive_test.cpp covers damaged archives in both builds)."""
import os, shutil, subprocess, time, zipfile

from zekrun import ZekTest, main

# A zone away from UTC (and without summer time), for zekmake under Wine and for the expected times
# alike: DOS times are local times, and on a UTC machine a conversion left out would go unseen.
os.environ["TZ"] = "Asia/Kolkata"
time.tzset()

BASE = time.mktime((2021, 6, 15, 10, 20, 31, 0, 0, -1))  # odd seconds: DOS times keep even ones

# The test tree: path, contents, seconds after BASE of the last-write time.
TREE = [
    ("tree/a.txt", b"alpha\r\nline two\n", 0),
    ("tree/empty.dat", b"", 101),
    ("tree/block.bin", bytes(range(256)) * 16, 3333),          # exactly one 4096-byte block
    ("tree/block1.bin", bytes(range(256)) * 16 + b"!", 47),    # one byte into the next block
    ("tree/sub/b.txt", b"bee " * 3000, 86400 * 40 + 7),
    ("tree/sub/deep/c.bin", os.urandom(70000), 86400 * 400 + 59),
]


def dos_time(t):
    """The local time of t as a zip entry holds it (two-second resolution)."""
    lt = time.localtime(t)
    return lt[:5] + (lt.tm_sec // 2 * 2,)


def entry_mtime(info):
    return time.mktime(info.date_time + (0, 0, -1))


class ArchiveTest(ZekTest):
    def make_tree(self):
        for rel, data, dt in TREE:
            self.write(rel, data, BASE + dt)

    def assert_tree(self, root, times):
        """Every file of TREE below root, with its contents, and its time as times(rel, dt) says."""
        for rel, data, dt in TREE:
            p = os.path.join(root, *rel.split("/"))
            with open(p, "rb") as f:
                self.assertEqual(f.read(), data, rel)
            self.assertEqual(os.path.getmtime(p), times(rel, dt), rel)

    def test_zip_is_read_by_infozip_and_zipfile(self):
        self.make_tree()
        r = self.zek("writeln(zip('out.zip', 'tree\\*.*', 0))\n")
        self.assertEqual((r.code, r.err), (0, ""))
        lines = r.lines()
        self.assertEqual(lines[0], "zip: archiving the following files:")
        self.assertEqual(lines[-1], "1")
        windows = sorted(rel.replace("/", "\\") for rel, _, _ in TREE)
        self.assertEqual(sorted(lines[1:-1]), windows)

        with zipfile.ZipFile(self.path("out.zip")) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.comment, b"")
            infos = z.infolist()
            # One entry per file in the order listed, slashes, no directory entries.
            self.assertEqual([i.filename for i in infos], [l.replace("\\", "/") for l in lines[1:-1]])
            for i, (rel, data, dt) in zip(sorted(infos, key=lambda i: i.filename), sorted(TREE)):
                self.assertEqual(z.read(i), data, rel)
                self.assertEqual(i.date_time, dos_time(BASE + dt), rel)
                # minizip's streaming path marks entries that zlib found to be text (internal
                # attribute bit 0); whole entries carry none.
                self.assertEqual((i.compress_type, i.external_attr, i.internal_attr & ~1), (8, 0, 0))
                self.assertEqual((i.extra, i.comment), (b"", b""))

        subprocess.run(["unzip", "-t", "-q", "out.zip"], cwd=self.work, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["unzip", "-q", "out.zip", "-d", "iz"], cwd=self.work, check=True)
        self.assert_tree(self.path("iz"), lambda rel, dt: time.mktime(dos_time(BASE + dt) + (0, 0, -1)))

    def test_entry_too_large_to_hold_streams(self):
        # Entries up to 16 MiB are deflated and inflated whole in memory; one byte more takes the
        # streaming path both ways. Standard archives, contents and times either way.
        big = b"".join(b"line %08d of a file too large to hold\n" % i for i in range(420000))
        big = (big * 2)[:(16 << 20) + 1]
        self.write("tree/big.bin", big, BASE + 4)
        self.write("tree/small.txt", b"small " * 100, BASE + 8)
        r = self.zek("writeln(zip('big.zip', 'tree\\*.*', 0))\nwriteln(unzip('big.zip', 'back'))\n", timeout=120)
        self.assertEqual((r.code, r.err), (0, ""))
        self.assertEqual(r.lines(), ["zip: archiving the following files:", "tree\\big.bin", "tree\\small.txt", "1",
                                     "unzip: back\\tree\\big.bin", "unzip: back\\tree\\small.txt", "1"])
        subprocess.run(["unzip", "-t", "-q", "big.zip"], cwd=self.work, check=True, stdout=subprocess.DEVNULL)
        with zipfile.ZipFile(self.path("big.zip")) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.read("tree/big.bin"), big)
            self.assertEqual(z.getinfo("tree/big.bin").date_time, dos_time(BASE + 4))
        for rel, data, dt in (("big.bin", big, 4), ("small.txt", b"small " * 100, 8)):
            p = self.path("back", "tree", rel)
            with open(p, "rb") as f:
                self.assertEqual(f.read(), data, rel)
            self.assertEqual(os.path.getmtime(p), time.mktime(dos_time(BASE + dt) + (0, 0, -1)), rel)

    def test_unzip_of_infozip_archive(self):
        self.make_tree()
        os.makedirs(self.path("tree", "hollow"))  # an empty directory: Info-ZIP stores an entry
        subprocess.run(["zip", "-r", "-6", "-q", "in.zip", "tree"], cwd=self.work, check=True)
        with zipfile.ZipFile(self.path("in.zip")) as z:
            stamps = {i.filename: entry_mtime(i) for i in z.infolist()}
            self.assertIn("tree/hollow/", stamps)
        r = self.zek("writeln(unzip('in.zip', 'new\\dest'))\n")  # the destination does not exist
        self.assertEqual((r.code, r.err, r.lines()[-1]), (0, "", "1"))
        listed = sorted(l for l in r.lines() if l.startswith("unzip: "))
        self.assertEqual(listed, sorted("unzip: new\\dest\\" + rel.replace("/", "\\") for rel, _, _ in TREE))
        self.assert_tree(self.path("new", "dest"), lambda rel, dt: stamps[rel])
        self.assertTrue(os.path.isdir(self.path("new", "dest", "tree", "hollow")))

    def test_round_trip_and_overwrite(self):
        self.make_tree()
        self.write("back/tree/a.txt", b"old contents, longer than the new ones " * 10)
        r = self.zek("zip('rt.zip', 'tree\\*.*', 0)\nwriteln(unzip('rt.zip', 'back'))\n")
        self.assertEqual((r.code, r.err, r.lines()[-1]), (0, "", "1"))
        self.assert_tree(self.path("back"), lambda rel, dt: time.mktime(dos_time(BASE + dt) + (0, 0, -1)))

    def test_unzip_of_zipfile_archive_stored_and_deflated(self):
        with zipfile.ZipFile(self.path("py.zip"), "w") as z:
            z.writestr(zipfile.ZipInfo("s/stored.txt", (2019, 1, 2, 3, 4, 6)), b"plain", zipfile.ZIP_STORED)
            z.writestr(zipfile.ZipInfo("d.txt", (2030, 12, 31, 23, 59, 58)), b"x" * 9000, zipfile.ZIP_DEFLATED)
            z.writestr(zipfile.ZipInfo("only/dir/"), b"")
        r = self.zek("writeln(unzip('py.zip', 'out\\'))\n")
        self.assertEqual((r.code, r.err, r.lines()), (0, "", ["unzip: out\\s\\stored.txt", "unzip: out\\d.txt", "1"]))
        # The stored time becomes the last-write time; the last-access time is left as it was (looked
        # at before reading: a read may renew it).
        stored = os.stat(self.path("out", "s", "stored.txt"))
        self.assertEqual(stored.st_mtime, time.mktime((2019, 1, 2, 3, 4, 6, 0, 0, -1)))
        self.assertGreater(stored.st_atime, time.time() - 600)
        with open(self.path("out", "s", "stored.txt"), "rb") as f:
            self.assertEqual(f.read(), b"plain")
        self.assertEqual(os.path.getmtime(self.path("out", "d.txt")), time.mktime((2030, 12, 31, 23, 59, 58, 0, 0, -1)))
        self.assertTrue(os.path.isdir(self.path("out", "only", "dir")))

    def test_zip_without_match_deletes_the_archive(self):
        self.write("old.zip", b"previous archive")
        r = self.zek("writeln(zip('old.zip', 'nothing\\*.none', 0))\n")
        self.assertEqual((r.code, r.err, r.lines()), (0, "", ["0"]))
        self.assertFalse(os.path.exists(self.path("old.zip")))

    def test_zip_that_cannot_create_the_archive(self):
        self.make_tree()
        r = self.zek("writeln(zip('no\\such\\dir\\x.zip', 'tree\\a.txt', 0))\n")
        self.assertEqual((r.code, r.err, r.lines()), (0, "", ["zip: archiving the following files:", "tree\\a.txt", "0"]))

    def test_unzip_of_missing_archive_goes_on(self):
        r = self.zek("writeln(unzip('absent.zip', 'd'))\nwriteln('next')\n")
        self.assertEqual((r.code, r.err, r.lines()), (0, "cannot open file: absent.zip\n", ["0", "next"]))

    def hostile(self, names, method):
        with zipfile.ZipFile(self.path("h.zip"), "w") as z:
            for n in names:
                info = zipfile.ZipInfo("x")
                info.filename = n  # exactly as given: zipfile would clean the name otherwise
                info.compress_type = method
                z.writestr(info, b"payload of " + n.encode() * 50)
        return self.zek("writeln(unzip('h.zip', 'box\\in'))\n")

    def test_unzip_keeps_every_name_inside_the_destination(self):
        for method in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
            with self.subTest(method=method):
                self.check_names_stay_inside(method)
                for f in os.listdir(self.work):
                    p = self.path(f)
                    shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)

    def check_names_stay_inside(self, method):
        # On Wine the root of drive Z: is "/", so an escape would write into the real file system.
        leak = "zekmake-leak-%d" % os.getpid()
        names = ["../up1.txt", "sub/../../up2.txt", "..\\up3.txt", "a/.../up4.txt", "../dirup/",
                 "con.txt", "sub/NUL", "lpt1.log",
                 "/" + self.work.lstrip("/") + "/" + leak + "1.txt", "\\" + leak + "2.txt",
                 "Z:/" + self.work.lstrip("/") + "/" + leak + "3.txt", "Z:" + leak + "4.txt",
                 "ok/fine.txt"]
        r = self.hostile(names, method)
        # Every entry that writes nothing says so, with its name as the archive holds it.
        parent = "a level of its name is .., which leads outside the destination"
        device = "a level of its name is a device name"
        skipped = "".join("unzip: entry %s skipped: %s\n" % (n, why) for n, why in [
            ("../up1.txt", parent), ("sub/../../up2.txt", parent), ("..\\up3.txt", parent),
            ("a/.../up4.txt", parent), ("../dirup/", parent), ("con.txt", device), ("sub/NUL", device),
            ("lpt1.log", device)])
        self.assertEqual((r.code, r.err, r.lines()[-1]), (0, skipped, "1"))
        inside = self.path("box", "in")
        self.assertEqual(sorted(os.listdir(self.work)), ["box", "h.zip"])
        self.assertEqual(os.listdir(self.path("box")), ["in"])
        self.assertFalse([f for f in os.listdir("/") if f.startswith("zekmake-leak")])
        found = sorted(os.path.relpath(os.path.join(d, f), inside) for d, _, fs in os.walk(inside) for f in fs)
        work_rel = self.work.lstrip("/")
        self.assertEqual(found, sorted([os.path.join(work_rel, leak + "1.txt"), leak + "2.txt",
                                        os.path.join(work_rel, leak + "3.txt"), leak + "4.txt",
                                        "ok/fine.txt"]))

    def test_unzip_says_which_entry_of_an_infozip_archive_it_skips(self):
        # Info-ZIP zip stores "../docs/x" as it is given: the entry is skipped, and said to be.
        os.makedirs(self.path("docs"))
        self.write("docs/x", "text")
        os.makedirs(self.path("run"))
        subprocess.run(["zip", "-q", "../up.zip", "../docs/x"], cwd=self.path("run"), check=True)
        os.rename(self.path("up.zip"), self.path("run", "up.zip"))
        shutil.rmtree(self.path("docs"))
        self.work = self.path("run")
        r = self.zek("writeln(unzip('up.zip', 'out'))\n")
        self.assertEqual((r.code, r.err, r.lines()), (0, "unzip: entry ../docs/x skipped: a level of its name "
                                                       "is .., which leads outside the destination\n", ["1"]))
        self.assertRegex(r.err_raw, r"\n  at t\.zek:1: writeln\(unzip\('up\.zip', 'out'\)\)\n$")
        self.assertFalse(os.path.exists(self.path("out", "docs")) or os.path.exists(self.path("docs")))

    def test_unzip_of_empty_archive(self):
        zipfile.ZipFile(self.path("e.zip"), "w").close()
        r = self.zek("writeln(unzip('e.zip', 'x'))\n")
        self.assertEqual((r.code, r.err, r.lines()), (0, "", ["1"]))


if __name__ == "__main__":
    main()
