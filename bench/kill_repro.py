#!/usr/bin/env python3
"""Catalogue loads killed (SIGKILL) at the points users hit, on a big catalogue.

    bench/kill_repro.py [--rows 400000] [--packages 8] [--build build] [--keep]

Makes a program folder (db/STORAGE.FDB from corvane/db, packages in local/),
loads the catalogue once in full, then runs a sequence of loads in a child
process (the updater test program's KillChild worker), each killed at a point:
  mid      ~60% into the load (2 s into the package that starts at 60% of the rows;
           the report's "10.5 minutes in")
  start    in the load's DELETE FROM ITEMS, 2 s after it began
  commit   at "CommitTransaction ID="
  indexes  at the catalogue indexes switched on ("ALTER INDEX ITEMS_IDX3 ACTIVE")
Each kill is followed by gfix -v -full and a start (leftovers removed, the database
rewritten and the indexes switched on; with --old-start only the indexes switched on); "load" in the sequence is a full load that is not killed, then gfix. Prints, for every load, the seconds of its
phases (from the log lines' arrival) and what gfix reported.
"""
import argparse
import os
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

WORDS = ["Война", "мир", "Мастер", "Маргарита", "Тихий", "Дон", "Идиот", "Бесы", "Отцы", "дети",
         "Обломов", "Анна", "Каренина", "Герой", "нашего", "времени", "Мёртвые", "души"]
AUTHORS = ["Толстой Л.Н.", "Булгаков М.А.", "Шолохов М.А.", "Достоевский Ф.М.", "Тургенев И.С."]


def write_packages(local, rows, packages, salt):
    rnd = random.Random(12345 + salt)
    os.makedirs(local, exist_ok=True)
    per = rows // packages
    for p in range(packages):
        out = ['<?xml version="1.0" encoding="windows-1251"?>\r\n<p>\r\n']
        out.append('<s><r i="501" l="Bench" a="" b="" c="" o=""/></s>\r\n<i>\r\n')
        for k in range(p * per, (p + 1) * per):
            title = " ".join(rnd.choice(WORDS) for _ in range(3)) + " " + str((k + salt) % 997)
            out.append('<r s="501" a="%s" b="%s" c="Эксмо" d="%d" f="%d.%02d" g="978-5-%d" i="%d"/>\r\n' % (
                title, rnd.choice(AUTHORS), 1990 + rnd.randrange(35), 100 + rnd.randrange(900),
                rnd.randrange(100), 100000 + rnd.randrange(800000), k + 1))
        out.append("</i>\r\n</p>\r\n")
        with open(os.path.join(local, "pkg%d.udb" % p), "wb") as f:
            f.write("".join(out).encode("cp1251"))


class Worker:
    """One run of the KillChild worker; lines are kept with their arrival time."""

    def __init__(self, binary, folder, work):
        env = dict(os.environ, CORVANE_KILL_FOLDER=folder, CORVANE_KILL_WORK=work,
                   ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=0")
        self.start = time.monotonic()
        self.proc = subprocess.Popen([binary, "--gtest_filter=KillChild.DISABLED_Work",
                                      "--gtest_also_run_disabled_tests"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        self.lines = []  # (seconds since start, text)
        self.buffer = b""

    def run(self, kill_at=None, kill_after=None, delay=0.0):
        """Reads the output; kills on the first line holding kill_at (after `delay` s),
        or once kill_after seconds have passed. Answers whether it killed."""
        fd = self.proc.stdout.fileno()
        armed = None
        while True:
            now = time.monotonic() - self.start
            if armed is not None and now >= armed or kill_after is not None and now >= kill_after:
                self.proc.send_signal(signal.SIGKILL)
                self.proc.wait()
                self.lines.append((time.monotonic() - self.start, "<<killed>>"))
                return True
            ready, _, _ = select.select([fd], [], [], 0.05)
            if not ready:
                continue
            chunk = os.read(fd, 65536)
            if not chunk:
                self.proc.wait()
                return False
            self.buffer += chunk
            while b"\n" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\n", 1)
                text = raw.decode("utf-8", "replace")
                t = time.monotonic() - self.start
                self.lines.append((t, text))
                if kill_at and armed is None and kill_at in text:
                    armed = t + delay

    def phases(self):
        """Seconds between the log lines that mark the load's phases."""
        marks = []
        for t, text in self.lines:
            body = re.sub(r"^\d+ ", "", text)
            for key, name in (("Индекс ", "reactivate"), ("Обновление каталога не было завершено", "rewrite"), ("Отключение индексации данных SUPPLIERS", "indexes off"),
                              ("Удаление данных во временных", "empty tmp"), ("___ITEMS", "DELETE ITEMS"),
                              ("Чтение пакета из файла", "package"), ("Фиксация данных", "commit"),
                              ("Индексациы данных SUPPLIERS", "indexes on"), ("Применение изменений", "reopen"),
                              ("<<killed>>", "killed")):
                if body.startswith(key):
                    marks.append((t, name))
                    break
        end = self.lines[-1][0] if self.lines else 0.0
        out = []
        for i, (t, name) in enumerate(marks):
            nxt = marks[i + 1][0] if i + 1 < len(marks) else end
            out.append((name, nxt - t))
        return out, end


def gfix(database):
    r = subprocess.run(["gfix", "-v", "-full", database], capture_output=True, text=True,
                       env=dict(os.environ, ISC_USER="SYSDBA"))
    text = (r.stdout + r.stderr).strip()
    errors = re.findall(r"errors\s*:\s*(\d+)", text)
    return ("rc=%d " % r.returncode) + (" ".join(text.split()) if text else "clean")


def report(label, worker, killed):
    phases, total = worker.phases()
    first_package = next((s for n, s in phases if n == "package"), None)
    summary = " ".join("%s=%.1f" % (n, s) for n, s in phases if n not in ("package",))
    packages = [s for n, s in phases if n == "package"]
    print("%-28s total=%7.1f s killed=%s first-package=%s packages=%s %s" % (
        label, total, killed, "%.1f" % first_package if first_package is not None else "-",
        "/".join("%.0f" % s for s in packages), summary), flush=True)
    failed = [text for _, text in worker.lines if "Ошибка" in text or "FAILED" in text or "corrupt" in text]
    for text in failed[:5]:
        print("    ! " + text, flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", type=int, default=400000)
    ap.add_argument("--packages", type=int, default=8)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--sequence", default="mid,start,load,commit,load,indexes,load,mid,load")
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--old-start", action="store_true",
                    help="the start only switches the indexes on (as before an unfinished load was mended)")
    args = ap.parse_args()
    binary = os.path.join(args.build, "corvane/updater/tests/corvane_updater_test")
    folder = tempfile.mkdtemp(prefix="kill-repro-")
    database = os.path.join(folder, "db", "STORAGE.FDB")
    os.makedirs(os.path.join(folder, "updates"))
    subprocess.run([os.path.join(ROOT, "corvane/db/make-storage-db"), database], check=True,
                   stdout=subprocess.DEVNULL)
    write_packages(os.path.join(folder, "local"), args.rows, args.packages, 0)
    print("kill_repro: %d rows in %d packages, %s" % (args.rows, args.packages, folder), flush=True)

    w = Worker(binary, folder, "full")
    w.run()
    report("fresh full load", w, False)
    salt = 0
    for point in args.sequence.split(","):
        salt += 1
        write_packages(os.path.join(folder, "local"), args.rows, args.packages, salt)
        w = Worker(binary, folder, "full")
        if point == "load":
            w.run()
            report("full load", w, False)
            print("    gfix after the load: " + gfix(database), flush=True)
            continue
        if point == "mid":
            # In the package that starts at 60% of the rows: a time would miss it on a busy machine.
            at = os.path.join(folder, "updates", "pkg%d.udb" % max(1, round(0.6 * args.packages)))
            killed = w.run(kill_at=at, delay=2.0)
        elif point == "start":
            killed = w.run(kill_at="___ITEMS", delay=2.0)
        elif point == "commit":
            killed = w.run(kill_at="CommitTransaction ID=")
        elif point == "indexes":
            killed = w.run(kill_at="ALTER INDEX ITEMS_IDX3 ACTIVE", delay=0.5)
        else:
            sys.exit("unknown point " + point)
        report("load killed at " + point, w, killed)
        print("    gfix after the kill: " + gfix(database), flush=True)
        s = Worker(binary, folder, "start" if args.old_start else "recover")
        s.run()
        report("start", s, False)
        print("    gfix after the start: " + gfix(database), flush=True)
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
