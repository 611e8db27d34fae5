#!/usr/bin/python3
"""uvac_smtp_SendMail run by tarnwick-run against python3-aiosmtpd on loopback (AUTH LOGIN without
TLS allowed), the mail read back with Python's email package:
- To 'a@x, "Doe, J" <j@x>', BCC 'b@x; c@x', a Cyrillic subject and body with a 2,000-character
  line and a binary attachment reach all four envelope recipients; subject, body and attachment
  read back exactly, no Bcc header; PRIORITY, CONFIRM and an additional header are in the head;
- the callback block gets CONNECT, COMMAND (credentials as "********"), RESPONSE, HEADER and
  REQUEST_DONE, with the caller's variable copied by name;
- a wrong password returns "Error=535 ..." and the callback saw REQUEST_DONE with " Error=";
- a Subject with CR LF, a bad additional header line, a missing attachment and an empty host give
  "UVA: ..." and nothing arrives; a closed port returns "Error=7 ..."."""
import email
import email.policy
import os
import socket
import sys
import tempfile

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

from acceptance_checks import Checks, run_script


class Handler:
    def __init__(self):
        self.mails = []

    async def handle_DATA(self, server, session, envelope):
        self.mails.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.original_content))
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"mailer" and auth_data.password == b"s3cret"
    return AuthResult(success=ok, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


CALLBACK = ("EXECUTE UVABLOCK (E VARIANT, TAG VARIANT) AS BEGIN "
            "uvac_Progress(''cb '' || E[''EVENT''] || ''|'' || TAG || ''|'' || E[''TEXT'']); END")

SEND = ("uvac_smtp_SendMail('{host}', '{port}', 'mailer', '{password}', 'Отправитель <s@x>', "
        "'a@x, \"Doe, J\" <j@x>', NULL, 'b@x; c@x', {subject}, uvac_LoadFromFile('{folder}/body.txt'), "
        "'{attachment}', {headers}, 'PRIORITY=high;CONFIRM', {callback})")

SCRIPT = """EXECUTE UVABLOCK AS
DECLARE R VARIANT;
DECLARE TAG VARIANT;
BEGIN
  TAG = 'tagged';
  R = {good};
  uvac_Progress('sent: ' || uvac_IIF(R IS NULL, 'NULL', R));
  uvac_Progress('wrong: ' || {wrong});
  uvac_Progress('crlf: ' || {crlf});
  uvac_Progress('header: ' || {header});
  uvac_Progress('missing: ' || {missing});
  uvac_Progress('empty: ' || uvac_smtp_SendMail('', NULL, '', 'x', '', '', NULL, NULL, '', '', NULL, NULL, NULL, NULL));
  uvac_Progress('closed: ' || uvac_smtp_SendMail('127.0.0.1', '{closed}', 'u', 'p', 's@x', 'a@x', NULL, NULL, 's', 'b', NULL, NULL, NULL, NULL));
END;
"""


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    handler = Handler()
    # Another program (a second test run) may take the free port before the server binds it.
    for attempt in range(5):
        port = free_port()
        controller = Controller(handler, hostname="127.0.0.1", port=port, authenticator=authenticator,
                                auth_require_tls=False)
        try:
            controller.start()
            break
        except Exception:
            if attempt == 4:
                raise
    try:
        with tempfile.TemporaryDirectory(prefix="tw_smtp_") as folder:
            subject = "Отчёт за декабрь: «проверка» of mail"
            body = "Здравствуйте!\n" + "Длинная строка " * 140 + "конец\n.a line with a dot\nlast"
            assert len(body.split("\n")[1]) > 2000
            blob = bytes(range(256)) * 40
            with open(os.path.join(folder, "body.txt"), "w", encoding="utf-8") as f:
                f.write(body)
            with open(os.path.join(folder, "subject.txt"), "w", encoding="utf-8") as f:
                f.write(subject)
            with open(os.path.join(folder, "blob.bin"), "wb") as f:
                f.write(blob)
            args = dict(host="127.0.0.1", port=port, folder=folder, password="s3cret",
                        subject="uvac_LoadFromFile('%s/subject.txt')" % folder,
                        attachment=folder + "/blob.bin", headers="'X-Test: yes'", callback="'" + CALLBACK + "'")
            text = SCRIPT.format(
                good=SEND.format(**args),
                wrong=SEND.format(**dict(args, password="wrong")),
                crlf=SEND.format(**dict(args, subject="'a' || uvac_Chr(13) || uvac_Chr(10) || 'Bcc: evil@x'",
                                        callback="NULL")),
                header=SEND.format(**dict(args, headers="'Bcc evil@x'", callback="NULL")),
                missing=SEND.format(**dict(args, attachment=folder + "/nothing.bin", callback="NULL")),
                closed=free_port(), folder=folder)
            progress, out = run_script(runner, folder, "s.sql", text)
            p = {}
            for l in progress:
                k, _, v = l.partition(": ")
                p.setdefault(k, v)
            check("the good send returns NULL", p.get("sent") == "NULL", out[-3000:])
            check("one mail arrived", len(handler.mails) == 1, handler.mails)
            if handler.mails:
                mail_from, rcpts, content = handler.mails[0]
                check("envelope sender and all four recipients", mail_from == "s@x" and
                      rcpts == ["a@x", "j@x", "b@x", "c@x"], (mail_from, rcpts))
                msg = email.message_from_bytes(content, policy=email.policy.default)
                check("exact subject", msg["Subject"] == subject, msg["Subject"])
                check("no Bcc header", msg["Bcc"] is None and b"b@x" not in content, content[:800])
                check("To with the quoted name kept whole",
                      [a.addr_spec for a in msg["To"].addresses] == ["a@x", "j@x"]
                      and msg["To"].addresses[1].display_name == "Doe, J", msg["To"])
                check("sender name encoded and read back", msg["From"].addresses[0].display_name == "Отправитель",
                      msg["From"])
                check("priority, receipt and the additional header",
                      msg["X-Priority"] == "2 (High)" and msg["Disposition-Notification-To"] is not None
                      and msg["X-Test"] == "yes", str(msg)[:800])
                parts = list(msg.iter_parts())
                text_part = parts[0] if parts else None
                got = text_part.get_content().replace("\r\n", "\n") if text_part else None
                check("exact body with its long line", got == body + "\n", (got or "")[:300])
                att = parts[1] if len(parts) > 1 else None
                check("attachment named by its base name with the exact bytes",
                      att is not None and att.get_filename() == "blob.bin" and att.get_content() == blob,
                      att and att.get_filename())
                check("no line over 998 octets", max(len(l) for l in content.split(b"\r\n")) <= 998)
            cb = [l[3:] for l in progress if l.startswith("cb ")]
            check("CONNECT first, the variable copied by name",
                  cb and cb[0] == "CONNECT|tagged|Connecting to SMTP server (127.0.0.1)...", cb[:3])
            events = {c.split("|", 1)[0] for c in cb}
            check("COMMAND, RESPONSE, HEADER, REQUEST_DONE", {"COMMAND", "RESPONSE", "HEADER", "REQUEST_DONE"} <= events,
                  events)
            check("credentials masked", "COMMAND|tagged|********" in cb and "czNjcmV0" not in out
                  and "bWFpbGVy" not in out, [c for c in cb if c.startswith("COMMAND")])
            done = [c for c in cb if c.startswith("REQUEST_DONE")]
            check("REQUEST_DONE for every step of the good send",
                  done[:7] == ["REQUEST_DONE|tagged|RequestDone Rq=%d" % n for n in (1, 2, 4, 5, 6, 7, 8)], done)
            check("a wrong password returns Error=535", p.get("wrong", "").startswith("Error=535"), p.get("wrong"))
            check("the callback saw the failed step", any(" Error=535" in c for c in done), done)
            check("CR LF in the subject refused", p.get("crlf", "").startswith("UVA: "), p.get("crlf"))
            check("a bad additional header refused", p.get("header", "").startswith("UVA: "), p.get("header"))
            check("a missing attachment refused", p.get("missing", "").startswith("UVA: Cannot read"), p.get("missing"))
            check("an empty host is named first", p.get("empty") == "UVA: Empty SMTP host.", p.get("empty"))
            check("a closed port fails the send", p.get("closed", "").startswith("Error=7 "), p.get("closed"))
            check("nothing more arrived", len(handler.mails) == 1, len(handler.mails))
    finally:
        controller.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
