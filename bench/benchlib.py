"""Shared pieces of the end-to-end benchmarks and the crash matrix: a devserver on a loopback
port, a private client set-up (HOME, XDG_CONFIG_HOME, config_dev.ini beside --config), sign-in
through the real executable, and process figures from /proc."""

import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
BUILD = Path(os.environ.get("QUIBEX_BUILD", REPO / "build-rel"))
CLIENT = BUILD / "bin" / "vorsel-quibex"
DEVSERVER = BUILD / "bin" / "quibex-devserver"
TICKS = os.sysconf("SC_CLK_TCK")


def build(extra_targets=()):
    """Configures and builds build-rel/ (optimised, with debug information)."""
    subprocess.run(["cmake", "-S", str(REPO), "-B", str(BUILD), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DQUIBEX_BENCH=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "-j2", "--target", "vorsel-quibex",
                    "quibex-devserver", *extra_targets], check=True, stdout=subprocess.DEVNULL)


class DevServer:
    def __init__(self, data_dir, auto_approve=True, log_path=None):
        args = [str(DEVSERVER), "--port", "0", "--data", str(data_dir)]
        if auto_approve:
            args.append("--auto-approve")
        self._log = open(log_path or os.devnull, "wb")
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self._log)
        first = self.proc.stdout.readline().decode().strip()
        prefix = "listening on "
        if not first.startswith(prefix):
            raise RuntimeError("devserver did not start: " + first)
        self.root = first[len(prefix):]
        self.base_url = self.root + "/uploadservicetest"

    def control(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.root + "/__control/" + path, data=data,
                                         method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=30) as answer:
            text = answer.read()
        return json.loads(text) if text else None

    def received(self):
        return self.control("GET", "received")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._log.close()


class Client:
    """A private installation of the client: its HOME, its configuration and its upload root."""

    def __init__(self, folder, server, settings=""):
        self.folder = Path(folder)
        self.root = self.folder / "root"
        self.core = self.folder / "core"
        self.core.mkdir(parents=True, exist_ok=True)
        (self.core / "config_dev.ini").write_text(
            "[DIRECTORIES]\nbase_dir = %s\n[SETTINGS]\nupload_url = %s\n%s"
            % (self.root, server.base_url, settings))
        (self.core / "config.ini").write_text("")
        self.env = dict(os.environ, HOME=str(self.folder), QUIBEX_TOKEN_STORE="file",
                        XDG_CONFIG_HOME=str(self.folder / "xdg"),
                        TMPDIR=str(self.folder / "tmp"))
        (self.folder / "tmp").mkdir(exist_ok=True)
        self.uploads = self.root / "Upload Folders" / "ToVorsel"

    def user_dir(self):
        return self.folder / "xdg" / "Vorsel Quibex"

    def command(self, *args):
        return [str(CLIENT), *args, "--config", str(self.core / "config.ini")]

    def run(self, *args, check=True):
        result = subprocess.run(self.command(*args), env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        if check and result.returncode not in (0, 1):
            raise RuntimeError("%s failed (%d):\n%s"
                               % (" ".join(args), result.returncode, result.stdout.decode()))
        return result

    def sign_in(self):
        result = self.run("--sign-in", "bench@example.org")
        if b"TOKEN-SAVED" not in result.stdout:
            raise RuntimeError("sign-in failed:\n" + result.stdout.decode())

    def start(self, *args, stdout=None):
        return subprocess.Popen(self.command(*args), env=self.env,
                                stdout=stdout or subprocess.DEVNULL, stderr=subprocess.STDOUT)

    def token(self):
        return (self.user_dir() / "token").read_text()

    def log_text(self):
        return "".join(p.read_text(errors="replace")
                       for p in sorted((self.user_dir() / "logs").glob("quibex-*.log")))


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def make_files(folder, count, size, seed, age=7200):
    """Files of random bytes, `age` seconds old; returns {digest: path}."""
    folder.mkdir(parents=True, exist_ok=True)
    import random
    rng = random.Random(seed)
    out = {}
    then = time.time() - age
    for i in range(count):
        path = folder / ("doc-%05d.pdf" % i)
        data = rng.randbytes(size)
        path.write_bytes(data)
        os.utime(path, (then, then))
        out[hashlib.sha256(data).hexdigest()] = path
    return out


def cpu_seconds(pid):
    fields = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def context_switches(pid):
    """Voluntary and involuntary switches summed over every thread of the process."""
    voluntary = involuntary = 0
    for task in Path("/proc/%d/task" % pid).iterdir():
        try:
            for line in (task / "status").read_text().splitlines():
                if line.startswith("voluntary_ctxt_switches:"):
                    voluntary += int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches:"):
                    involuntary += int(line.split()[1])
        except FileNotFoundError:
            pass
    return voluntary, involuntary


def status_kib(pid, key):
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def temp_folder(prefix):
    return Path(tempfile.mkdtemp(prefix=prefix))


def remove(folder):
    shutil.rmtree(folder, ignore_errors=True)
