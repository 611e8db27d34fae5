"""Shared pieces of acceptance scripts that judge by isql-fb: the acceptance checker (printing each
result and counting failures), isql-fb on a database, and a new empty database."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tarnwick", "block", "functions",
                                "tests"))
from acceptance_checks import Checks  # noqa: E402,F401

ENV = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")


def isql(db, sql, extra=()):
    """isql-fb's output of sql on db; any error ends the test."""
    p = subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", *extra, db], input=sql, text=True,
                       capture_output=True, timeout=300, env=ENV)
    if p.returncode != 0 or p.stderr.strip():
        raise SystemExit(f"isql-fb failed on {db}: {p.stderr[:2000]}")
    return p.stdout


def create_db(path):
    p = subprocess.run(["isql-fb", "-q"], input=f"CREATE DATABASE '{path}' USER 'SYSDBA';\n", text=True,
                       capture_output=True, env=ENV)
    if p.returncode != 0:
        raise SystemExit(p.stderr)


def isql_statements(ddl):
    """The statements of an `isql-fb -x` output, comments dropped and blanks folded, in order; each cut
    at the terminator that SET TERM gives at that point; none of the machine's own."""
    ddl = re.sub(r"/\*.*?\*/", " ", ddl, flags=re.S)
    out, term = [], ";"
    for part in re.split(r"^(SET TERM .*)$", ddl, flags=re.M):
        m = re.match(r"SET TERM (\S+) (\S+)", part)
        if m:
            term = m.group(1)
            continue
        for s in part.split(term):
            s = " ".join(s.split())
            # GRANT CREATE DATABASE lives in the security database the whole machine shares.
            if s and not s.upper().startswith(("SET SQL DIALECT", "COMMIT WORK", "SET AUTODDL", "GRANT CREATE DATABASE")):
                out.append(s)
    return out
