#!/usr/bin/python3
"""The files uvac_ExtractMetadata writes, run by tarnwick-run:
- objects whose quoted names hold "/", "\\", "..", a leading dot or "%" get files inside the output
  folder (VCSFiles, SeparateFiles with data and blob side files); the folder above is untouched;
- a data query that fails (a bad WhereVar clause) or a fetch that fails (a division by zero in the
  clause) ends only that table: the others are extracted, isql-fb replays the script, and the
  call ends in an error naming the table;
- an extraction killed mid-way (kill -9) leaves the old complete script as it was; the next run
  removes the dead writer's temporary and keeps a live writer's."""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testdata"))
from isql_checks import ENV, Checks, create_db, isql  # noqa: E402

checks = Checks()
check = checks.check

HOSTILE = {  # table name -> its file name in the output folder
    "../escaped": "%2E.%2Fescaped",
    "a/b": "a%2Fb",
    "a\\b": "a%5Cb",
    ".hidden": "%2Ehidden",
    "..": "%2E.",
    "x%41": "x%2541",
    "A": "A",
}


def block_file(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write("EXECUTE UVABLOCK AS\nDECLARE S VARIANT;\nDECLARE W VARIANT;\nBEGIN\n" + body + "END;\n")
    return path


def connect(db):
    return f"  S = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey');\n"


def run(runner, path, check_ok=True):
    p = subprocess.run([runner, path], capture_output=True, text=True, timeout=600, env=ENV, errors="replace")
    out = p.stdout + p.stderr
    if check_ok:
        check("tarnwick-run " + os.path.basename(path), p.returncode == 0 and "error" not in out.lower(), out[-2000:])
    return out


def tree(root):
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names)


def hostile_names(runner, root):
    parent = os.path.join(root, "parent")
    out = os.path.join(parent, "out")
    os.makedirs(out)
    db = os.path.join(root, "hostile.fdb")
    create_db(db)
    quoted = {name: '"' + name.replace('"', '""') + '"' for name in HOSTILE}
    isql(db, "".join(f"CREATE TABLE {q} (ID INTEGER, B BLOB SUB_TYPE 0);\n" for q in quoted.values()) + "COMMIT;\n"
         + "".join(f"INSERT INTO {q} VALUES (1, 'bytes');\n" for q in quoted.values()) + "COMMIT;\n")
    before = tree(root)
    tables = ",".join(quoted.values()).replace("'", "''")
    vcs = os.path.join(out, "vcs")
    sep = os.path.join(out, "sep")
    os.makedirs(sep)
    run(runner, block_file(root, "hostile.sql", connect(db)
                           + f"  uvac_ExtractMetadata(S, '{vcs}', 'VCSFiles;ExtractBLOBs;DataTables={tables}', '');\n"
                           + f"  uvac_ExtractMetadata(S, '{sep}/s.sql', 'SeparateFiles;ExtractBLOBs;DataTables={tables}', '');\n"))
    after = [f for f in tree(root) if not f.startswith("parent/out/")]
    check("hostile names: nothing written outside the output folder", after == before + ["hostile.sql"],
          sorted(set(after) ^ set(before)))
    vcs_files = set(os.listdir(vcs))
    want = {HOSTILE[n] + ext for n in HOSTILE for ext in (".tbl", ".sql", ".lob")}
    check("hostile names: VCSFiles writes one safe file of each kind per table", vcs_files == want,
          sorted(vcs_files ^ want))
    sep_files = set(os.listdir(sep))
    want = {HOSTILE[n] + ext for n in HOSTILE for ext in (".sql", ".lob")} | {
        "_uva$start_.sql", "_uva$finish_.sql", "runme.all.sql", "runme.bat"}
    check("hostile names: SeparateFiles writes safe data and blob files", sep_files == want, sorted(sep_files ^ want))
    with open(os.path.join(sep, "%2E.%2Fescaped.sql"), encoding="utf-8") as f:
        text = f.read()
    check("hostile names: the data file names its blob file and table as they are",
          "SET BLOBFILE '%2E.%2Fescaped.lob';" in text and 'INSERT INTO "../escaped" (ID, B) VALUES (1, :h0_5);' in text,
          text)


def failing_data(runner, root):
    db = os.path.join(root, "data.fdb")
    create_db(db)
    isql(db, "CREATE TABLE T1 (ID INTEGER NOT NULL PRIMARY KEY);\n"
             "CREATE TABLE DETAIL (ID INTEGER NOT NULL PRIMARY KEY, T1_ID INTEGER REFERENCES T1);\n"
             "CREATE TABLE T3 (ID INTEGER);\nCOMMIT;\n"
             "INSERT INTO T1 VALUES (1);\nINSERT INTO T1 VALUES (2);\nINSERT INTO DETAIL VALUES (1, 1);\n"
             "INSERT INTO DETAIL VALUES (2, 2);\nINSERT INTO DETAIL VALUES (3, 2);\nINSERT INTO T3 VALUES (7);\nCOMMIT;\n")
    for name, clause in [("query", "WHERE NO_SUCH_COLUMN = 1"), ("fetch", "WHERE 2 / (3 - ID) > 0")]:
        script = os.path.join(root, f"failing_{name}.sql")
        body = (connect(db) + f"  W[0] = 'DETAIL={clause}';\n  TRY\n"
                f"    uvac_ExtractMetadata(S, '{script}', 'DataTables=T1,DETAIL,T3;WhereVar=W', '');\n"
                "  EXCEPT\n    uvac_Progress('failed: ' || uvac_err_Message());\n  END\n")
        out = run(runner, block_file(root, f"failing_{name}_block.sql", body), check_ok=False)
        check(f"failing {name}: the call ends in an error naming the table",
              "failed: Data of table DETAIL cannot be read" in out, out[-1500:])
        with open(script, encoding="utf-8") as f:
            text = f.read()
        check(f"failing {name}: the other tables' rows are in the script",
              "INSERT INTO T1 (ID) VALUES (2);" in text and "INSERT INTO T3 (ID) VALUES (7);" in text
              and "ALTER TABLE DETAIL ADD" in text, text[-1500:])
        copy = os.path.join(root, f"failing_{name}.fdb")
        create_db(copy)
        isql(copy, "", extra=["-i", script])
        rows = isql(copy, "SET HEADING OFF;\nSELECT (SELECT COUNT(*) FROM T1), (SELECT COUNT(*) FROM T3), "
                          "(SELECT COUNT(*) FROM DETAIL) FROM RDB$DATABASE;\n").split()
        want = ["2", "1", "2" if name == "fetch" else "0"]   # the rows fetched before the failure stay
        check(f"failing {name}: isql-fb replays the script", rows == want, rows)


def killed_extraction(runner, root):
    folder = os.path.join(root, "killed")
    os.mkdir(folder)
    db = os.path.join(root, "big.fdb")
    create_db(db)
    isql(db, "CREATE TABLE BIG (ID INTEGER, S VARCHAR(200));\nCOMMIT;\nSET TERM ^ ;\n"
             "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300000) DO BEGIN "
             "INSERT INTO BIG VALUES (:I, LPAD('', 150, 'x')); I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;\n")
    script = os.path.join(folder, "s.sql")
    with open(script, "w") as f:
        f.write("-- the last complete script\n")
    old = open(script, "rb").read()
    path = block_file(root, "killed_block.sql", connect(db) + f"  uvac_ExtractMetadata(S, '{script}', 'DataTables=BIG', '');\n")
    p = subprocess.Popen([runner, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ENV)
    temp = None
    deadline = time.time() + 120
    while time.time() < deadline and p.poll() is None:
        names = [n for n in os.listdir(folder) if n.startswith(f"s.sql.tmp-{p.pid}-")]
        if names and os.path.getsize(os.path.join(folder, names[0])) > 100000:
            temp = names[0]
            break
        time.sleep(0.05)
    running = p.poll() is None
    p.send_signal(signal.SIGKILL)
    p.wait()
    check("killed: the extraction was writing aside when killed", temp is not None and running, os.listdir(folder))
    check("killed: the old script is whole", open(script, "rb").read() == old)
    # A live writer's temporary (this test's own process) stays; the dead one's goes.
    live = f"s.sql.tmp-{os.getpid()}-Ab12Cd"
    open(os.path.join(folder, live), "w").close()
    run(runner, block_file(root, "after_block.sql", connect(db) + f"  uvac_ExtractMetadata(S, '{script}', 'Tables=BIG', '');\n"))
    left = sorted(os.listdir(folder))
    check("killed: the next run removes the dead writer's temporary and keeps a live one's",
          left == sorted(["s.sql", live]), left)
    check("killed: the next run puts its complete script in place", "CREATE TABLE BIG" in open(script).read())


def main():
    runner = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tw_extract_files_") as root:
        hostile_names(runner, root)
        failing_data(runner, root)
        killed_extraction(runner, root)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
