#!/usr/bin/python3
"""The update's Cancel as a user presses it: the real Corvane against the fake update service,
on Xvfb with openbox, its windows answered by xdotool (clicks and keys), each window's picture kept
in the build folder and checked not black.
- The service answers busy at the commit's log-on: Отмена pressed while the window waits for the
  next try, the question confirmed; the run ends as cancelled: the service got "end" and no "fix",
  its second try never came, nothing is in the catalogue (isql-fb).
- Отмена pressed while the commit's log-on is under way, the question left open until the fix is
  sent and accepted, then confirmed: the cancel is refused as logged, the update is done and every
  delivered row stays (isql-fb).
Usage: update_cancel_x_acceptance.py CORVANE FAKE_SERVICE DB_DIR SHOTS"""
import os
import shutil
import subprocess
import sys
import tempfile

from corvane_x_session import TITLE, X_TOOLS, Session, isql, make_folder

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tarnwick", "block",
                                "functions", "tests"))
from acceptance_checks import Checks  # noqa: E402

PACKAGE = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<p><s><r i="700" l="Книжный двор" a="" b="" c="" o=""/></s>\n'
           '<i><r s="700" a="Война и мир" b="Толстой Л.Н." f="10" i="1"/>\n'
           '<r s="700" a="Анна Каренина" b="Толстой Л.Н." f="12" i="2"/></i></p>\n')
PROGRESS = "Обновление данных"
ITEMS = "select 'items=' || count(*) from ITEMS; select 'suppliers=' || count(*) from SUPPLIERS where NAME = 'Книжный двор';"


class Service:
    """The fake update service for one program folder (it writes the folder's settings)."""

    def __init__(self, tool, folder, mode):
        self.folder = folder
        package = os.path.join(folder, "package.xml")
        with open(package, "w", encoding="utf-8") as f:
            f.write(PACKAGE)
        self.process = subprocess.Popen([tool, folder, mode, package], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.host = self.process.stdout.readline().strip()

    def requests(self):
        path = os.path.join(self.folder, "service.log")
        return open(path).read().split() if os.path.exists(path) else []

    def release(self, what):
        open(os.path.join(self.folder, "release-" + what), "w").close()

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def press_cancel(session, progress, case, check):
    """Отмена clicked as a user does (it sits at the window's bottom right, above the status
    line); the question it asks, once shown and painted, or None."""
    check(case + ": the update window is painted", session.screen.wait_painted(progress, case + "-progress", 60))
    before = session.windows(TITLE)
    w, h = session.screen.size(progress)
    session.screen.click(progress, w - 50, h - 44)
    question = session.new_window(TITLE, before, 60)
    check(case + ": Отмена asks first", question is not None, session.log()[-2000:])
    if question:
        check(case + ": the question is painted", session.screen.wait_painted(question, case + "-question", 60))
    return question


def run_case(paths, case, mode, check, ready, answer):
    """The program started in a fresh folder against the service in that mode; once ready(session,
    service) holds, Отмена is pressed and answer(session, service, question, progress) answers
    its question. The day's log, the service's requests and what isql-fb finds in the catalogue."""
    corvane, tool, db_dir, folder, shots = paths
    make_folder(folder, corvane, db_dir)
    service = Service(tool, folder, mode)
    session = Session(folder, shots)
    try:
        progress = session.new_window(PROGRESS)
        check(case + ": the update window shows", progress is not None, session.log()[-2000:])
        if progress:
            check(case + ": the run comes to the commit's log-on", session.wait(lambda: ready(session, service)),
                  (service.requests(), session.log()[-2000:]))
            question = press_cancel(session, progress, case, check)
            if question:
                answer(session, service, question, progress)
    finally:
        code = session.stop()
        service.stop()
    check(case + ": the program ends well", code == 0, session.output.read()[-2000:])
    return session.log(), service.requests(), isql(os.path.join(folder, "db", "STORAGE.FDB"), ITEMS)


def busy_commit_log_on(paths, check):
    def ready(session, service):
        # The commit's log-on met a busy service: the run waits for its next try.
        return service.requests().count("checkauth") == 2 and "Ожидание 60 сек." in session.log()

    def answer(session, service, question, progress):
        session.screen.key(question, "Return")  # "Да", the default button
        check("busy: the update window closes once the cancel is confirmed", session.screen.wait_gone(progress, 30),
              session.log()[-2000:])

    log, requests, shown = run_case(paths, "busy", "busy", check, ready, answer)
    check("busy: the run is cancelled by the user", "___Прекращено пользователем" in log, log[-3000:])
    check("busy: no refusal of the cancel is logged", "данные уже загружены" not in log, log[-3000:])
    check("busy: the wait was cut short: no third log-on", requests.count("checkauth") == 2, requests)
    check("busy: no fix was sent, the session released with end", "fix" not in requests and requests[-1:] == ["end"],
          requests)
    check("busy: nothing is committed", "items=0" in shown and "suppliers=0" in shown, shown)


def cancel_after_fix(paths, check):
    def ready(session, service):
        # The service holds the commit's log-on: Отмена is still on.
        return service.requests().count("checkauth") == 2

    def answer(session, service, question, progress):
        # While the question is open the log-on succeeds and the fix goes out; the service accepts it.
        service.release("logon")
        check("fix: the fix is sent while the question is open", session.wait(lambda: "fix" in service.requests(), 120),
              service.requests())
        service.release("fix")
        # "Да" comes once the load is committed and the catalogue is being reopened.
        session.wait(lambda: "Применение изменений..." in session.log(), 120)
        session.screen.key(question, "Return")
        check("fix: the update window closes", session.screen.wait_gone(progress, 120), session.log()[-2000:])
        session.wait(lambda: "Отмена процесса обновления не выполнена" in session.log(), 30)

    log, requests, shown = run_case(paths, "fix", "hold", check, ready, answer)
    check("fix: the cancel is refused with its text",
          "Отмена процесса обновления не выполнена: данные уже загружены" in log, log[-3000:])
    check("fix: the run is not reported as cancelled", "___Прекращено пользователем" not in log, log[-3000:])
    check("fix: the fix was sent once", requests.count("fix") == 1, requests)
    check("fix: every delivered row stays", "items=2" in shown and "suppliers=1" in shown, shown)


def main():
    corvane, tool, db_dir, shots = (os.path.abspath(a) for a in sys.argv[1:5])
    checks = Checks()
    missing = [t for t in X_TOOLS if not shutil.which(t)]
    checks.check("the X tools are installed (scripts/install-deps)", not missing, missing)
    if missing:
        return checks.finish()
    with tempfile.TemporaryDirectory(prefix="corvane_cancel_") as folder:
        for case, run in (("busy", busy_commit_log_on), ("fix", cancel_after_fix)):
            run((corvane, tool, db_dir, os.path.join(folder, case), os.path.join(shots, case)), checks.check)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
