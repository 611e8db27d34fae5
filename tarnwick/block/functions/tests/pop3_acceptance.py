#!/usr/bin/python3
"""uvac_pop3_ run by tarnwick-run against a small RFC 1939 server on loopback (asyncio):
- List before Connect is false and the server sees nothing;
- ConnectAndAuth with the right password is true; with a wrong one false, LASTRESPONSE "-ERR ...";
- LIST and UIDL lines; Retr 1 gives MSGDATA equal to the message (a line beginning with "."
  dot-unstuffed), a second Retr replaces it; Dele and Quit remove the message;
- properties: User wins over UserName, PASS reads "********", SetProperty of PORT gives the text,
  an unknown name gives nothing; a host that does not resolve raises; a server that stays
  silent makes Connect false after the (lowered) limit; a handle that is no POP3 session (another kind, closed) gives NULL."""
import asyncio
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

from acceptance_checks import Checks, run_script

MESSAGES = [
    b"From: a@x\r\nSubject: one\r\n\r\nfirst line\r\n.starts with a dot\r\n..two dots\r\nlast\r\n",
    b"From: b@x\r\nSubject: two\r\n\r\nsecond message\r\n",
]


class Pop3Server:
    """One mailbox (user alice, password secret); every command line seen is recorded."""

    def __init__(self):
        self.seen = []
        self.mailbox = list(MESSAGES)
        self.loop = asyncio.new_event_loop()
        self.ready = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        self.ready.wait()

    def _run(self):
        asyncio.set_event_loop(self.loop)
        self.server = self.loop.run_until_complete(asyncio.start_server(self._client, "127.0.0.1", 0))
        self.port = self.server.sockets[0].getsockname()[1]
        self.ready.set()
        self.loop.run_forever()

    async def _client(self, reader, writer):
        def send(line):
            writer.write(line + b"\r\n")

        send(b"+OK POP3 test server ready")
        user, authed, deleted = None, False, set()
        while True:
            raw = await reader.readline()
            if not raw:
                break
            line = raw.rstrip(b"\r\n").decode()
            self.seen.append(line)
            cmd, _, arg = line.partition(" ")
            cmd = cmd.upper()
            if cmd == "USER":
                user = arg
                send(b"+OK user accepted")
            elif cmd == "PASS":
                authed = user == "alice" and arg == "secret"
                send(b"+OK logged in" if authed else b"-ERR invalid password")
            elif cmd == "QUIT":
                self.mailbox = [m for i, m in enumerate(self.mailbox) if i + 1 not in deleted]
                send(b"+OK bye")
                await writer.drain()
                break
            elif not authed:
                send(b"-ERR not logged in")
            elif cmd in ("LIST", "UIDL"):
                send(b"+OK listing follows")
                for i, m in enumerate(self.mailbox):
                    if i + 1 not in deleted:
                        send(b"%d %s" % (i + 1, str(len(m)).encode() if cmd == "LIST" else b"uid-%d" % (i + 1)))
                send(b".")
            elif cmd == "RETR":
                n = int(arg)
                if n < 1 or n > len(self.mailbox) or n in deleted:
                    send(b"-ERR no such message")
                else:
                    send(b"+OK message follows")
                    for l in self.mailbox[n - 1].split(b"\r\n")[:-1]:
                        send(b"." + l if l.startswith(b".") else l)
                    send(b".")
            elif cmd == "DELE":
                deleted.add(int(arg))
                send(b"+OK marked")
            else:
                send(b"-ERR unknown command")
            await writer.drain()
        writer.close()

    def stop(self):
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join()


SCRIPT = """EXECUTE UVABLOCK AS
DECLARE H VARIANT;
DECLARE W VARIANT;
DECLARE R VARIANT;
DECLARE CRLF VARIANT;
BEGIN
  CRLF = uvac_Chr(13) || uvac_Chr(10);
  H = uvac_pop3_OpenSession('Host=127.0.0.1;Port={port};UserName=bob;User=alice;Password=secret');
  uvac_Progress('before connect: ' || uvac_pop3_List(H));
  uvac_Progress('user: ' || uvac_pop3_GetProperty(H, 'username') || ' pass: ' || uvac_pop3_GetProperty(H, 'PASS'));
  W = uvac_pop3_OpenSession('Host=127.0.0.1;Port={port};User=alice;Pass=wrong');
  uvac_Progress('wrong: ' || uvac_pop3_ConnectAndAuth(W) || ' ' || uvac_pop3_GetProperty(W, 'LASTRESPONSE'));
  uvac_pop3_CloseSession(W);
  uvac_Progress('auth: ' || uvac_pop3_ConnectAndAuth(H));
  uvac_Progress('list: ' || uvac_pop3_List(H) || ' ' || uvac_StringReplace(uvac_pop3_GetProperty(H, 'LIST'), CRLF, '|', 1));
  uvac_Progress('uidl: ' || uvac_pop3_Uidl(H) || ' ' || uvac_StringReplace(uvac_pop3_GetProperty(H, 'UIDL'), CRLF, '|', 1));
  uvac_Progress('retr2: ' || uvac_pop3_Retr(H, 2));
  uvac_Progress('retr1: ' || uvac_pop3_Retr(H, 1));
  uvac_SaveToFile('{folder}/msgdata.bin', uvac_pop3_GetProperty(H, 'MSGDATA'), 0);
  uvac_Progress('retr9: ' || uvac_pop3_Retr(H, 9) || ' ' || uvac_pop3_GetProperty(H, 'LASTRESPONSE'));
  uvac_Progress('dele: ' || uvac_pop3_Dele(H, 1));
  uvac_Progress('quit: ' || uvac_pop3_Quit(H));
  uvac_Progress('after quit: ' || uvac_pop3_List(H));
  R = uvac_pop3_GetProperty(H, 'NOSUCH');
  uvac_Progress('unknown: ' || uvac_IIF(R IS NULL, 'NULL', R));
  uvac_Progress('port: ' || uvac_pop3_SetProperty(H, 'PORT', 995));
  R = uvac_pop3_List(0);
  uvac_Progress('zero handle: ' || uvac_IIF(R IS NULL, 'NULL', R) || ' ' || uvac_IIF(uvac_pop3_Connect(0) IS NULL, 'NULL', 'set'));
  uvac_pop3_CloseSession(NULL);
  uvac_pop3_CloseSession(H);
END;
"""

SILENT = """EXECUTE UVABLOCK AS
DECLARE H VARIANT;
BEGIN
  H = uvac_pop3_OpenSession('Host=127.0.0.1;Port={port}');
  uvac_Progress('silent: ' || uvac_pop3_Connect(H));
  H = uvac_pop3_OpenSession('Host=no-such-host.invalid');
  uvac_pop3_Connect(H);
END;
"""

WRONG_KIND = """EXECUTE UVABLOCK AS
DECLARE H VARIANT;
DECLARE P VARIANT;
DECLARE R VARIANT;
BEGIN
  H = uvac_http_OpenSession('URL=http://127.0.0.1/');
  uvac_pop3_CloseSession(H);
  uvac_Progress('http session kept: ' || uvac_http_GetProperty(H, 'URL'));
  P = uvac_pop3_OpenSession('Host=127.0.0.1');
  TRY
    uvac_pop3_CloseSession(P);
    uvac_http_CloseSession(H);
  FINALLY
    uvac_pop3_CloseSession(P);
    uvac_http_CloseSession(H);
    R = uvac_pop3_List(P);
    uvac_Progress('closed twice: ' || uvac_IIF(R IS NULL, 'NULL', R) || ' ' || uvac_IIF(uvac_http_Header(H) IS NULL, 'NULL', 'set'));
  END
END;
"""


def main():
    runner = os.path.abspath(sys.argv[1])
    checks = Checks()
    check = checks.check
    server = Pop3Server()
    try:
        with tempfile.TemporaryDirectory(prefix="tw_pop3_") as folder:
            progress, out = run_script(runner, folder, "s.sql", SCRIPT.format(port=server.port, folder=folder))
            p = {l.split(": ", 1)[0]: l.split(": ", 1)[1] if ": " in l else "" for l in progress}
            check("List before Connect is false", p.get("before connect") == "False", progress)
            check("User wins over UserName, the password masked", p.get("user") == "alice pass: ********", progress)
            check("a wrong password is false with the -ERR line",
                  p.get("wrong", "").startswith("False -ERR invalid password"), progress)
            check("ConnectAndAuth true", p.get("auth") == "True", progress)
            check("LIST lines", p.get("list") == "True 1 %d|2 %d|" % (len(MESSAGES[0]), len(MESSAGES[1])), progress)
            check("UIDL lines", p.get("uidl") == "True 1 uid-1|2 uid-2|", progress)
            check("Retr true", p.get("retr2") == "True" and p.get("retr1") == "True", progress)
            data = open(os.path.join(folder, "msgdata.bin"), "rb").read()
            check("MSGDATA equals the message, dot-unstuffed, replaced by the second Retr", data == MESSAGES[0], data)
            check("Retr of a missing message is false", p.get("retr9", "").startswith("False -ERR"), progress)
            check("Dele and Quit", p.get("dele") == "True" and p.get("quit") == "True", progress)
            check("nothing sent after Quit", p.get("after quit") == "False", progress)
            check("an unknown property gives NULL", p.get("unknown") == "NULL", progress)
            check("SetProperty of PORT gives the text", p.get("port") == "995", progress)
            check("handle 0: List and Connect NULL", p.get("zero handle") == "NULL NULL", progress)
            check("no error in the run", "error" not in out.lower(), out[-2000:])
            check("Dele and Quit removed the message", server.mailbox == MESSAGES[1:], server.mailbox)
            sessions = [s for s in server.seen]
            check("the server saw nothing before the first connect; the wrong password is sent once",
                  sessions[:2] == ["USER alice", "PASS wrong"], sessions)

            # A server that accepts and never greets: false after the lowered limit. What is judged
            # is how long the client held the silent connection (its own limit, 2 s, against the
            # 30-s default), measured at the server, not the run's start-up on a busy machine.
            silent = socket.socket()
            silent.bind(("127.0.0.1", 0))
            silent.listen(1)
            held = []

            def hold():
                conn, _ = silent.accept()
                with conn:
                    t0 = time.monotonic()
                    conn.settimeout(120)
                    try:
                        while conn.recv(1024):
                            pass
                    except OSError:
                        pass
                    held.append(time.monotonic() - t0)

            holder = threading.Thread(target=hold, daemon=True)
            holder.start()
            env = dict(os.environ, TARNWICK_NET_TIMEOUT="2")
            path = os.path.join(folder, "silent.sql")
            with open(path, "w") as f:
                f.write(SILENT.format(port=silent.getsockname()[1]))
            r = subprocess.run([runner, path], capture_output=True, text=True, timeout=240, cwd=folder, env=env)
            holder.join(130)
            silent.close()
            check("a silent server: Connect false after the limit, the client closing first",
                  "progress: silent: False" in r.stderr + r.stdout and held and held[0] < 20,
                  (held, r.stderr[-2000:]))
            check("a host that does not resolve raises", "Cannot resolve host" in r.stderr + r.stdout, r.stderr[-2000:])

            progress, out = run_script(runner, folder, "k.sql", WRONG_KIND)
            check("CloseSession of an HTTP session does nothing",
                  "http session kept: http://127.0.0.1/" in progress, out[-2000:])
            check("closing twice (in FINALLY) does nothing and gives NULL",
                  "closed twice: NULL NULL" in progress and "error: " not in out, out[-2000:])
    finally:
        server.stop()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
