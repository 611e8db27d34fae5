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


def listens(pid, port):
    """Whether the process holds the socket that listens on the port (not another program)."""
    inodes = set()
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[3] == "0A" and int(fields[1].split(":")[1], 16) == port:
                inodes.add(f"socket:[{fields[9]}]")
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}") in inodes for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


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

    def configure(self):
        with open(os.path.join(self.root, "firebird.conf"), "w") as f:
            f.write(f"RemoteServicePort = {self.port}\nRemoteBindAddress = 127.0.0.1\n"
                    f"SecurityDatabase = {self.security}\nAuthServer = Srp\nUserManager = Srp\n")

    def __enter__(self):
        os.mkdir(os.path.join(self.root, "lock"))
        for f in ("plugins", "intl", "firebird.msg", "UDF"):
            os.symlink(os.path.join(LIBDIR, f), os.path.join(self.root, f))
        self.configure()
        self.isql(f"create database '{self.security}';")
        self.isql(f"create user SYSDBA password '{self.password}'; commit;", "-user", "SYSDBA", database=self.security)
        # The free port may be taken by another program (a second test run) before the server binds
        # it: then the server ends, and a new port is tried.
        for _ in range(5):
            self.configure()
            self.process = subprocess.Popen([SERVER], env=self.env(), stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, cwd=self.root)
            for _ in range(100):
                if listens(self.process.pid, self.port):
                    return self
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
            self.kill()
            self.port = free_port()
        self.__exit__(None, None, None)
        raise RuntimeError("the Firebird server did not start")

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def __exit__(self, *exc):
        self.kill()
        shutil.rmtree(self.root, ignore_errors=True)
