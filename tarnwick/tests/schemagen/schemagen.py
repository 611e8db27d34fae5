#!/usr/bin/python3
"""Random Firebird 3 schemas through every round trip of the schema tools.

  schemagen.py seeds TARNWICK_RUN MODEL_FROM_DB "SEED [size=N] [conn=SET] [avoid=F,..] [pipelines=P,..]" ...
                                                                          a fixed list (or @FILE of such lines)
  schemagen.py fuzz TARNWICK_RUN MODEL_FROM_DB SECONDS [JOBS] [FOUND_DIR] fresh seeds, failures shrunk
  schemagen.py shrink TARNWICK_RUN MODEL_FROM_DB "SEED [...]" FOUND_DIR       a seeds line's failures shrunk
  schemagen.py case TARNWICK_RUN MODEL_FROM_DB FILE PIPELINE               one pipeline on a case file
  schemagen.py found TARNWICK_RUN MODEL_FROM_DB DIR                         every case file of DIR through its
                                                                          "-- Pipeline:" (but a "-- Known fault:")
  schemagen.py show SEED [size=N] ...                                              the schema of a seed

A failure prints its seed, the pipeline and the first difference; fuzz shrinks it to the fewest
objects and clauses that still fail the same step and writes that schema into FOUND_DIR."""
import concurrent.futures
import copy
import os
import random
import re
import shutil
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from changes import change  # noqa: E402
from generator import Gen  # noqa: E402
from pipelines import PIPELINES, Case  # noqa: E402
from shrink import shrink, signature  # noqa: E402
from tools import Failure, Runner  # noqa: E402


def takes_kept_column(schema, smaller):
    """Whether smaller lacks a column the copy must keep while its table stays."""
    tables = {o.key for o in smaller.objects}
    kept = {p.key for o in smaller.objects for p in o.parts}
    return any(p.copy_keeps and p.key not in kept and o.key in tables for o in schema.objects for p in o.parts)


def make_pair(seed, size=None, avoid=(), conn=None):
    """The schema of a seed and its randomly changed copy: objects added by the same generator, then
    objects and clauses taken away, a column lengthened (marked, see pipelines.LENGTHENED), descriptions
    changed, and objects both keep changed in place (changes.py)."""
    g = Gen(seed, size, None, avoid, conn)
    base = g.make()
    orig = copy.copy(base)
    orig.objects = list(base.objects)
    r = random.Random(seed * 7 + 1)
    for _ in range(r.randint(1, 4)):
        getattr(g, r.choice(["table", "view", "procedure", "domain", "index", "grant", "check", "trigger"]))()
    changed = copy.copy(base)
    changed.objects = list(base.objects)
    for _ in range(r.randint(1, 4)):
        o = r.choice(changed.objects)
        keys = [o.key] + [p.key for p in o.parts if p.key and p.removable]
        smaller = changed.without(r.choice(keys))
        if not takes_kept_column(changed, smaller):
            changed = smaller
    for o in changed.objects:
        if o.kind == "description" and r.random() < 0.3:
            text = o.text().replace(" IS '", " IS 'changed ")
            o.fmt = lambda ps, text=text: text
        if o.kind == "table" and r.random() < 0.3:
            o.parts = [copy.copy(p) for p in o.parts]
            for p in o.parts:
                if "VARCHAR(10)" in p.text and " COMPUTED " not in p.text:
                    p.text = p.text.replace("VARCHAR(10)", "VARCHAR(60) /* lengthened from VARCHAR(10) */", 1)
                    break
    if g.ok("changes"):
        # Objects both keep, changed in place (a random generator of its own: the seeds before it stay).
        changed.objects = list(changed.objects)
        change(changed, random.Random(seed * 11 + 3), g.dialect, random.Random(seed * 11 + 3).randint(1, 6))
    return orig, changed


def case_of(pair):
    c = Case(pair[0].render())
    c.changed = pair[1].render() if pair[1] is not None else None
    return c


def run_one(runner, case, pipeline, seed):
    """None when the pipeline passes, else the Failure."""
    folder = tempfile.mkdtemp(prefix="schemagen_")
    try:
        PIPELINES[pipeline](runner, case, folder, random.Random("%s/%s" % (seed, pipeline)))
        return None
    except Failure as f:
        return f
    except Exception as e:  # a fault of the harness itself is a failure to show, not to hide
        return Failure("harness", "".join(traceback.format_exception(e))[-1500:])
    finally:
        if not os.environ.get("SCHEMAGEN_KEEP"):  # a folder to look into by hand
            shutil.rmtree(folder, ignore_errors=True)


def report(seed, pipeline, f):
    print("FAIL seed %s pipeline %s\n  step: %s\n  %s" % (seed, pipeline, f.step, f.detail.replace("\n", "\n  ")),
          flush=True)


def seeds_command(runner, specs):
    failed = 0
    if len(specs) == 1 and specs[0].startswith("@"):
        with open(specs[0][1:]) as f:
            specs = [l.split("#")[0].strip() for l in f if l.split("#")[0].strip()]
    for spec in specs:
        seed, opts = parse_spec(spec)
        pair = make_pair(seed, opts.get("size"), opts.get("avoid", ()), opts.get("conn"))
        case = case_of(pair)
        case.skip |= set(opts.get("skip", ()))
        for p in opts.get("pipelines", list(PIPELINES)):
            f = run_one(runner, case, p, seed)
            if f:
                report(seed, p, f)
                failed += 1
            else:
                print("ok   seed %s pipeline %s" % (seed, p), flush=True)
    print("FAILED: %d" % failed if failed else "all passed")
    return 1 if failed else 0


def parse_spec(spec):
    """SEED [size=N] [conn=UTF8|WIN1251|NONE|none] [avoid=F1,F2] [pipelines=P1,P2] [skip=C1,C2]: skip names
    checks left out (answers, compare_options, model_options, model_tarnwick_run, model_descriptions)."""
    words = spec.split()
    opts = {}
    for w in words[1:]:
        k, _, v = w.partition("=")
        if k == "size":
            opts[k] = int(v)
        elif k == "conn":
            opts[k] = "" if v == "none" else v
        elif k in ("avoid", "pipelines", "skip"):
            opts[k] = v.split(",")
        else:
            raise SystemExit("unknown option " + w)
    return int(words[0]), opts


def write_found(found, seed, pipeline, f, pair, sig):
    os.makedirs(found, exist_ok=True)
    name = "%s-%s" % (pipeline, seed)
    first = f.detail.strip().splitlines()[0][:200] if f.detail.strip() else ""
    pair[0].comment = "Found by schemagen (seed %s): %s\nPipeline: %s\nError: %s\nSignature: %s" % (
        seed, f.step, pipeline, first, sig)
    with open(os.path.join(found, name + ".sql"), "w", encoding="utf-8") as out:
        out.write(pair[0].render())
    if pipeline.startswith("compare-changed") and pair[1] is not None:
        with open(os.path.join(found, name + ".changed.sql"), "w", encoding="utf-8") as out:
            out.write(pair[1].render())
    return os.path.join(found, name + ".sql")


# Features whose faults every other seed shows: half the seeds leave them out, so what stands behind
# them is seen too.
COMMON_FAULTS = ["named_not_null"]


def fuzz_seed(runner, seed, found, known, end):
    """Every pipeline on a seed until the run's end; each new failure shrunk (within the time left)
    and written. Lines to print."""
    # Every other seed also reads over a UTF8 or WIN1251 connection, where 8-bit texts keep.
    pair = make_pair(seed, avoid=COMMON_FAULTS if seed % 2 else (),
                     conn=random.Random(seed).choice(["UTF8", "WIN1251"]) if seed % 2 else None)
    case = case_of(pair)
    out = []
    for p in PIPELINES:
        if time.time() >= end:
            break
        f = run_one(runner, case, p, seed)
        if not f:
            continue
        sig = sig_of(p, f)
        report(seed, p, f)
        if sig in known:
            out.append("seed %s %s: known (%s)" % (seed, p, sig))
            continue
        known.add(sig)
        out.append(shrink_found(runner, pair, seed, p, f, sig, found, max(0, min(600, end - time.time()))))
        print(out[-1], flush=True)
    return out


def sig_of(p, f):
    """What tells one failure of a pipeline's family from another."""
    return p.split("-")[0] + "|" + signature(f)


def shrink_found(runner, pair, seed, p, f, sig, found, seconds):
    """The failure f shrunk (for at most seconds) and written into found; the line that says so."""
    last = {}

    def fails(cand):
        g = run_one(runner, case_of(cand), p, seed)
        same = g is not None and sig_of(p, g) == sig
        if same:
            last[id(cand[0])] = g
        return same
    small = shrink(pair, fails, seconds)
    g = last.get(id(small[0]), f)
    path = write_found(found, seed, p, g, small, sig)
    return "seed %s %s: shrunk to %d objects: %s" % (seed, p, len(small[0].objects), path)


def shrink_command(runner, spec, found):
    """Each pipeline of a seeds line that fails, shrunk into found (as a fuzz run does)."""
    seed, opts = parse_spec(spec)
    pair = make_pair(seed, opts.get("size"), opts.get("avoid", ()), opts.get("conn"))
    failed = 0
    for p in opts.get("pipelines", list(PIPELINES)):
        f = run_one(runner, case_of(pair), p, seed)
        if not f:
            print("ok   seed %s pipeline %s" % (seed, p), flush=True)
            continue
        failed += 1
        report(seed, p, f)
        print(shrink_found(runner, pair, seed, p, f, sig_of(p, f), found, 1800), flush=True)
    return 1 if failed else 0


def fuzz_command(runner, seconds, jobs, found):
    end = time.time() + seconds
    known = set()
    if os.path.isdir(found):
        for name in os.listdir(found):
            with open(os.path.join(found, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.startswith("-- Signature: "):
                        known.add(line[len("-- Signature: "):].strip())
    rnd = random.Random()
    results = []

    def worker():
        lines = []
        while time.time() < end:
            seed = rnd.randint(1000, 10 ** 9)
            print("seed %d" % seed, flush=True)
            lines += fuzz_seed(runner, seed, found, known, end)
        return lines
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for lines in pool.map(lambda _: worker(), range(jobs)):
            results += lines
    print("\n".join(results) if results else "no failure")
    return 1 if results else 0


def random_key(name, text):
    """The key of a kept case's random choices (target dialect, owner, options): the seed that found
    it, so that the case runs as it failed; a hand-made case without one takes its file name."""
    m = re.search(r"^-- Found by schemagen \(seed (\d+)\)", text, re.M)
    return m.group(1) if m else name


def found_command(runner, folder):
    """Each case file found by the fuzzer, through each pipeline it names; a file that says
    "-- Known fault:" is named and not run."""
    def header(text, mark):
        for line in text.splitlines():
            if line.startswith(mark):
                return line[len(mark):].strip()
        return None

    jobs = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".sql") or name.endswith(".changed.sql"):
            continue
        text = open(os.path.join(folder, name), encoding="utf-8").read()
        known = header(text, "-- Known fault:")
        if known:
            print("known fault, %s not run: %s" % (name, known), flush=True)
            continue
        case = Case(text)
        changed = os.path.join(folder, name[:-4] + ".changed.sql")
        if os.path.exists(changed):
            case.changed = open(changed, encoding="utf-8").read()
        # One schema may have failed in several pipelines: "-- Pipeline: extract, model"; a remark
        # in parentheses may follow.
        for pipeline in header(text, "-- Pipeline:").split("(")[0].replace(",", " ").split():
            jobs.append((name, pipeline, case, random_key(name, text)))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for (name, pipeline, _, _), f in zip(jobs, pool.map(lambda j: run_one(runner, j[2], j[1], j[3]), jobs)):
            if f:
                report(name, pipeline, f)
                failed += 1
            else:
                print("ok %s %s" % (name, pipeline), flush=True)
    return 1 if failed else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "show":
        seed, opts = parse_spec(" ".join(argv[2:]))
        pair = make_pair(seed, opts.get("size"), opts.get("avoid", ()), opts.get("conn"))
        sys.stdout.write(pair[0].render())
        return 0
    if len(argv) < 4:
        print(__doc__)
        return 2
    runner = Runner(os.path.abspath(argv[2]), os.path.abspath(argv[3]))
    if argv[1] == "seeds":
        return seeds_command(runner, argv[4:])
    if argv[1] == "fuzz":
        found = argv[6] if len(argv) > 6 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                                          "testdata", "schemagen-found")
        return fuzz_command(runner, float(argv[4]), int(argv[5]) if len(argv) > 5 else 4, found)
    if argv[1] == "shrink" and len(argv) == 6:
        return shrink_command(runner, argv[4], argv[5])
    if argv[1] == "found":
        return found_command(runner, argv[4])
    if argv[1] == "case":
        text = open(argv[4], encoding="utf-8").read()
        case = Case(text)
        changed = argv[4][:-4] + ".changed.sql"
        if os.path.exists(changed):
            case.changed = open(changed, encoding="utf-8").read()
        f = run_one(runner, case, argv[5], random_key(os.path.basename(argv[4]), text))
        if f:
            report(os.path.basename(argv[4]), argv[5], f)
            return 1
        print("ok")
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
