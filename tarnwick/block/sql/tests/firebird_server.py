"""A Firebird server of the test's own: /usr/sbin/firebird (Debian's firebird3.0-server) started
with FIREBIRD at a temporary folder holding its own firebird.conf (a free port on 127.0.0.1, a
security database made there with isql-fb, SYSDBA's password set) and its own lock folder; killed
and removed when the test ends. The system's Firebird service is neither used nor needed."""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

SERVER = "/usr/sbin/firebird"
LIBDIR = "/usr/lib/x86_64-linux-gnu/firebird/3.0"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class FirebirdServer:
    def __init__(self, password="masterkey"):
        self.password = password
        self.root = tempfile.mkdtemp(prefix="tw_fbserver_")
        self.port = free_port()
        self.security = os.path.join(self.root, "security3.fdb")
        self.process = None

    def env(self, **extra):
        """The environment of a client or server process that reads this server's configuration."""
        env = dict(os.environ, FIREBIRD=self.root, FIREBIRD_LOCK=os.path.join(self.root, "lock"))
        env.pop("ISC_USER", None)
        env.pop("ISC_PASSWORD", None)
        env.update(extra)
        return env

    def name(self, path):
        """The TCP connection string of a database file of this server."""
        return f"127.0.0.1/{self.port}:{path}"

    def isql(self, sql, *args, database=""):
        p = subprocess.run(["isql-fb", "-q", *args, *([database] if database else [])], input=sql, env=self.env(),
                           capture_output=True, text=True, timeout=60)
        return p.stdout + p.stderr

    def __enter__(self):
        os.mkdir(os.path.join(self.root, "lock"))
        for f in ("plugins", "intl", "firebird.msg", "UDF"):
            os.symlink(os.path.join(LIBDIR, f), os.path.join(self.root, f))
        with open(os.path.join(self.root, "firebird.conf"), "w") as f:
            f.write(f"RemoteServicePort = {self.port}\nRemoteBindAddress = 127.0.0.1\n"
                    f"SecurityDatabase = {self.security}\nAuthServer = Srp\nUserManager = Srp\n")
        self.isql(f"create database '{self.security}';")
        self.isql(f"create user SYSDBA password '{self.password}'; commit;", "-user", "SYSDBA", database=self.security)
        self.process = subprocess.Popen([SERVER], env=self.env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, cwd=self.root)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return self
            except OSError:
                time.sleep(0.05)
        self.__exit__(None, None, None)
        raise RuntimeError("the Firebird server did not start")

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def __exit__(self, *exc):
        self.kill()
        shutil.rmtree(self.root, ignore_errors=True)
