#!/usr/bin/python3
"""A block's texts are UTF-8 inside and converted at every edge, whatever set its script is written in
and whatever set its connections speak. One table of cases: each script (UTF-8 over UTF8, NONE, no
NAMES and no connection at all; CP1251 over WIN1251, each read as isql-fb reads it) runs one block
through tarnwick-run that writes and reads Cyrillic texts over its own connection (a literal, a bound
parameter, a fetched value) and over second connections of each set (WIN1251, UTF8, NONE) to the same
WIN1251 database: a literal and a parameter through C.T, USE with literals, parameters and AS DATASET,
a value read through one connection stored through another, cursors, uvac_ExecSQLScript and
uvac_GetObjectScript; then a file name made and found, and a window's text and typed answer
(offscreen). Each is judged by what the other side holds: isql-fb -ch UTF8 for the database, the
folder's listing for the file, the sink's message, the server's log, the plugin's record of the window, the host's callback (tarnwick-run's
progress lines, UTF-8) for the block's own texts. A character the target set lacks is an error that
names it."""
import email
import email.policy
import http.server
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "functions", "tests"))
from acceptance_checks import Checks, window_texts  # noqa: E402
from aiosmtpd.controller import Controller  # noqa: E402
from aiosmtpd.smtp import AuthResult  # noqa: E402

ISQL = ["isql-fb", "-q", "-u", "SYSDBA", "-p", "masterkey"]

DATABASE = """CREATE DATABASE '{db}' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1251;
CREATE TABLE T (ID INTEGER NOT NULL, S VARCHAR(40));
CREATE TABLE "Копия" (ID INTEGER, "Имя" VARCHAR(20));
INSERT INTO T VALUES (1, 'один');
INSERT INTO T VALUES (2, 'Ёлка ё');
COMMIT;
"""

HOME = """  INSERT INTO T VALUES (10, 'Клей ёж');
  V = 'Ёлка';
  INSERT INTO T VALUES (11, :V);
  SELECT S FROM T WHERE ID = 2 INTO :F;
  uvac_Progress('home fetched <' || F || '> ' || uvac_Length(F));
  SELECT COUNT(*) FROM T WHERE S = 'один' INTO :N;
  uvac_Progress('home literal ' || N);
  V = 'один';
  SELECT COUNT(*) FROM T WHERE S = :V INTO :N;
  uvac_Progress('home param ' || N);
  COMMIT;
"""

# {k}: the second connection's set, {b}: the first of its rows' ids.
SECOND = """  CREATE CONNECTION C{k} DBNAME '{db}' USER 'SYSDBA' PASSWORD 'masterkey' NAMES {k};
  C = uvac_CreateConnection(2, 'DBName={db};user=SYSDBA;password=masterkey;NAMES={k}');
  INSERT INTO C{k}.T VALUES ({b}, 'Клей');
  V = 'вставка';
  INSERT INTO C{k}.T VALUES ({b1}, :V);
  USE C{k};
  SELECT COUNT(*) FROM T WHERE S = 'один' INTO :N;
  uvac_Progress('{k} use literal ' || N);
  V = 'один';
  SELECT COUNT(*) FROM T WHERE S = :V INTO :N;
  uvac_Progress('{k} use param ' || N);
  INSERT INTO T VALUES ({b2}, 'вставка');
  SELECT S FROM T WHERE ID = 2 AS DATASET D;
  uvac_Progress('{k} dataset <' || uvac_ds_GetField(D, 'S') || '>');
  SELECT S FROM T WHERE ID = 2 INTO :F;
  COMMIT;
  {back}
  R = uvac_cr_OpenCursor(C, 'SELECT S FROM T WHERE S = ''один''');
  uvac_Progress('{k} cursor eof ' || uvac_IIF(uvac_cr_Eof(R), 'yes', 'no'));
  R = uvac_cr_OpenCursor(C, 'SELECT S FROM T WHERE ID = 2');
  uvac_Progress('{k} cursor value <' || uvac_cr_FieldValue(R, 0) || '>');
  R = uvac_ExecSQLScript(C, 'INSERT INTO T VALUES ({b4}, ''ёжик'');
CREATE TABLE "Новая{b}" (ID INTEGER);
COMMIT;', '', NULL);
  IF (R IS NULL) THEN R = '';
  uvac_Progress('{k} script <' || R || '>');
  TRY
    R = uvac_cr_OpenCursor(C, 'SELECT COUNT(*) FROM "Нет{b}"');
  EXCEPT
    uvac_Progress('{k} error names the table ' || uvac_IIF(uvac_Pos('Нет{b}', uvac_err_Message()) > 0, 'yes', 'no'));
  END
  uvac_Progress('{k} object <' || uvac_GetObjectScript(C, 'Копия', 2, '') || '>');
{omega}  USE C{k};
  COMMIT;
  USE DEFAULT;
"""

# Stored through a home connection and through a second connection of a set (ids by SECOND).
HOME_ROWS = {10: "Клей ёж", 11: "Ёлка"}
SECOND_ROWS = {0: "Клей", 1: "вставка", 2: "вставка", 3: "Ёлка ё", 4: "ёжик"}
SECONDS = [("WIN1251", 100), ("UTF8", 200), ("NONE", 300)]

FILES = """  uvac_SaveToFile('{folder}/Отчёт.txt', 'текст', 0);
  uvac_Progress('file exists ' || uvac_IIF(uvac_FileExists('{folder}/Отчёт.txt'), 'yes', 'no'));
  uvac_Progress('file <' || uvac_LoadFromFile('{folder}/Отчёт.txt') || '>');
  R = uvac_smtp_SendMail('127.0.0.1', '{port}', 'mailer', 's3cret', 's@x', 'a@x', NULL, NULL, 'Тема {name}', 'Текст письма',
                         NULL, NULL, NULL, NULL);
  uvac_Progress('mail ' || uvac_IIF(R IS NULL, 'NULL', R));
  R = uvac_http_OpenSession('URL=http://127.0.0.1:{http}/Путь/{name}');
  uvac_http_Get(R);
  uvac_http_CloseSession(R);
"""

WINDOWS = """  R = uvac_MessageDlg('Привет из блока', __mtInformation, __mbOK);
  V = 'Ёж';
  R = uvac_InputQuery('Заголовок', 'Ваше имя?', V);
  uvac_Progress('typed <' || V || '> ' || uvac_Length(V));
"""

# (name, the script's set, the connection's NAMES: None for no connection, "" for none given, windows)
CASES = [
    ("utf8-UTF8", "utf-8", "UTF8", True),
    ("utf8-NONE", "utf-8", "NONE", False),
    ("utf8-nonames", "utf-8", "", False),
    ("utf8-noconnection", "utf-8", None, False),
    ("cp1251-WIN1251", "cp1251", "WIN1251", True),
]


# Ω is no character of WIN1251 (nor of a CP1251 script, which goes without it).
OMEGA = """  TRY
    INSERT INTO C{k}.T VALUES ({b5}, '€ и Ω');
    uvac_Progress('{k} omega stored');
  EXCEPT
    uvac_Progress('{k} omega failed: ' || uvac_err_Message());
  END
  TRY
    R = uvac_ExecSQLScript(C, 'INSERT INTO T VALUES ({b6}, ''€ и Ω'');
COMMIT;', '', NULL);
    uvac_Progress('{k} script omega reported: ' || uvac_IIF(R IS NULL, 'nothing', R));
  EXCEPT
    uvac_Progress('{k} script omega failed: ' || uvac_err_Message());
  END
"""


class Sink:
    def __init__(self):
        self.mails = []

    async def handle_DATA(self, server, session, envelope):
        self.mails.append(envelope.original_content)
        return "250 OK"


class Paths(http.server.BaseHTTPRequestHandler):
    asked = []

    def do_GET(self):
        Paths.asked.append(self.path)
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    def log_message(self, *args):
        pass


def block(folder, db, home, windows, omega, name="", port=0, http_port=0):
    body = HOME if home else ""
    for k, b in SECONDS:
        back = "USE DEFAULT;\n  INSERT INTO T VALUES ({}, :F);\n  COMMIT;".format(b + 3) if home else ""
        body += SECOND.format(db=db, k=k, b=b, b1=b + 1, b2=b + 2, b4=b + 4, back=back,
                              omega=OMEGA.format(k=k, b5=b + 5, b6=b + 6) if omega else "")
    body += FILES.format(folder=folder, port=port, name=name, http=http_port)
    if windows:
        body += WINDOWS
    # an error no EXCEPT part takes reaches the script's error callback
    failing = ("EXECUTE UVABLOCK AS\nBEGIN\n  CREATE CONNECTION CX DBNAME '{db}' USER 'SYSDBA' PASSWORD 'masterkey' "
               "NAMES WIN1251;\n  INSERT INTO CX.\"Пропала\" VALUES (1);\nEND;\n").format(db=db)
    return ("EXECUTE UVABLOCK AS\nDECLARE V VARIANT;\nDECLARE F VARIANT;\nDECLARE N INTEGER;\nDECLARE D VARIANT;\n"
            "DECLARE C VARIANT;\nDECLARE R VARIANT;\nBEGIN\n" + body + "END;\n" + failing)


def stored(db):
    """{id: text} of T and the table names, as isql-fb over UTF8 reads them."""
    r = subprocess.run(ISQL + ["-ch", "UTF8", db], capture_output=True,
                       input=b"SET HEADING OFF;\nSELECT '<' || ID || '|' || S || '>' FROM T;\n"
                             b"SELECT '[' || TRIM(RDB$RELATION_NAME) || ']' FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0;\n")
    text = r.stdout.decode("utf-8", "replace")
    rows = {int(i): s for i, s in re.findall(r"<(\d+)\|(.*)>", text)}
    return rows, set(re.findall(r"\[(.*)\]", text)), text + r.stderr.decode("utf-8", "replace")


def run_case(runner, out, checks, sink, port, http_port, name, script_set, names, windows):
    folder = os.path.join(out, name)
    os.makedirs(folder)
    db = os.path.join(folder, "w.fdb")
    r = subprocess.run(ISQL + ["-ch", "UTF8"], input=DATABASE.format(db=db).encode(), capture_output=True)
    checks.check(name + ": database", r.returncode == 0 and not r.stderr, r.stderr)
    home = names is not None
    path = os.path.join(folder, "script.sql")
    with open(path, "w", encoding=script_set) as f:
        f.write(block(folder, db, home, windows, script_set == "utf-8", name, port, http_port))
    env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD="masterkey")
    for k in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    if windows:
        answers = os.path.join(folder, "answers.txt")
        with open(answers, "w", encoding="utf-8") as f:
            f.write("button OK\ninput Ёжик\n")
        env.update(TARNWICK_UI="1", QT_QPA_PLATFORM="offscreen", TARNWICK_UI_ANSWERS=answers,
                   TARNWICK_UI_SHOTS=os.path.join(folder, "shots"),
                   ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:new_delete_type_mismatch=0:"
                                "alloc_dealloc_mismatch=0")
    else:
        env["TARNWICK_UI"] = "0"
    command = [runner]
    if home:
        params = "db_name={};user_name=SYSDBA;password=masterkey".format(db) + (";lc_ctype=" + names if names else "")
        command += ["-c", params]
    r = subprocess.run(command + [path], env=env, capture_output=True, timeout=900, cwd=folder)
    log = r.stderr.decode("utf-8", "replace") + r.stdout.decode("utf-8", "replace")
    got = [l[len("progress: "):] for l in log.splitlines() if l.startswith("progress: ")]

    def said(line):
        return line in got

    want = []
    if home:
        want += ["home fetched <Ёлка ё> 6", "home literal 1", "home param 1"]
    for k, b in SECONDS:
        want += ["{} use literal 1".format(k), "{} use param 1".format(k), "{} dataset <Ёлка ё>".format(k),
                 "{} cursor eof no".format(k), "{} cursor value <Ёлка ё>".format(k), "{} script <>".format(k),
                 "{} error names the table yes".format(k)]
    want += ["file exists yes", "file <текст>", "mail NULL"]
    if windows:
        want += ["typed <Ёжик> 4"]
    missing = [w for w in want if not said(w)]
    checks.check(name + ": the block reads every text as its letters", not missing,
                 "missing %s\ngot %s\n%s" % (missing, got, log[-3000:]))
    for k, b in SECONDS:
        objects = [l for l in got if l.startswith(k + " object <")]
        checks.check(name + ": " + k + ": GetObjectScript finds the table and gives its DDL in letters",
                      len(objects) == 1 and 'CREATE TABLE "Копия"' in objects[0] and '"Имя"' in objects[0], objects)
        # Ω is no character of WIN1251: the statement fails (over WIN1251 naming it), whichever set carries it.
        omega = [l for l in got if l.startswith(k + " omega")]
        if script_set == "utf-8":
            checks.check(name + ": " + k + ": a character the column's set lacks is an error, nothing stored",
                         len(omega) == 1 and "failed" in omega[0] and (k != "WIN1251" or '"Ω"' in omega[0]), omega)
            script = [l for l in got if l.startswith(k + " script omega")]
            checks.check(name + ": " + k + ": so it is for uvac_ExecSQLScript's text",
                         len(script) == 1 and "nothing" not in script[0] and (k != "WIN1251" or '"Ω"' in script[0]),
                         script)

    rows, tables, text = stored(db)
    expected = dict(HOME_ROWS) if home else {}
    for k, b in SECONDS:
        for i, s in SECOND_ROWS.items():
            if i != 3 or home:
                expected[b + i] = s
    wrong = {i: (s, rows.get(i)) for i, s in expected.items() if rows.get(i) != s}
    checks.check(name + ": isql-fb reads every stored text as the block's letters", not wrong, (wrong, text))
    checks.check(name + ": no text the target set lacks was stored",
                 not any(b + 5 in rows or b + 6 in rows for _, b in SECONDS), text)
    errors = [l.split(" | in: ")[0] for l in log.splitlines() if l.startswith("error: ")]
    checks.check(name + ": a WIN1251 connection's error reaches the script's error callback in letters",
                 any("Пропала" in e for e in errors), errors)
    new = {"Новая{}".format(b) for _, b in SECONDS}
    checks.check(name + ": ExecSQLScript's tables are named in letters", new <= tables, tables)
    checks.check(name + ": the file is named in UTF-8", "Отчёт.txt" in os.listdir(folder), os.listdir(folder))
    mails = [email.message_from_bytes(m, policy=email.policy.default) for m in sink.mails]
    mails = [m for m in mails if str(m["Subject"]) == "Тема " + name]
    checks.check(name + ": the mail's subject and body reach the sink as their letters",
                 len(mails) == 1 and mails[0].get_body().get_content().strip() == "Текст письма",
                 [m.as_string()[:600] for m in mails] or got)
    asked = [urllib.parse.unquote(p, errors="strict") for p in Paths.asked if p.endswith(urllib.parse.quote(name))]
    checks.check(name + ": the HTTP path reaches the server in UTF-8", asked == ["/Путь/" + name], Paths.asked)
    if windows:
        shown = "\n".join(window_texts(os.path.join(folder, "shots")).values())
        checks.check(name + ": the window shows the letters", "Привет из блока" in shown, shown)


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    only = sys.argv[2:]
    sink = Sink()
    # Another program may take the free port before the sink binds it.
    for attempt in range(5):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        controller = Controller(sink, hostname="127.0.0.1", port=port, auth_require_tls=False,
                                authenticator=lambda *args: AuthResult(success=True, handled=False))
        try:
            controller.start()
            break
        except Exception:
            if attempt == 4:
                raise
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Paths)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with tempfile.TemporaryDirectory(prefix="tw_text_sets_") as out:
            for name, script_set, names, windows in CASES:
                if not only or name in only:
                    run_case(runner, out, checks, sink, port, server.server_address[1], name, script_set, names,
                             windows)
    finally:
        controller.stop()
        server.shutdown()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
