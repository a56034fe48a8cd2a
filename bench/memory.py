#!/usr/bin/env python3
"""Peak resident memory of the client while it uploads 25 MiB batches (five files of 5 MiB
each, 26214400 bytes per request), against its idle figure (goal: under 16 MiB more).

Peak figures are the kernel's ru_maxrss of a `--upload-now` process (through GNU time): one
over the batches, one over empty folders. The headless client's resident size a few seconds after start with
empty folders is printed for comparison.

    bench/memory.py [--batches 8]
"""

import argparse
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib  # noqa: E402


def peak_kib(client, *args):
    """The client's ru_maxrss, taken by GNU time: a process keeps the high-water mark of the
    one it was forked from across exec, so the client must not be forked from this (large)
    Python process directly."""
    result = subprocess.run(["/usr/bin/time", "-f", "maxrss %M"] + client.command(*args),
                            env=client.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode not in (0, 1):
        raise RuntimeError("%s exited with %d" % (args, result.returncode))
    return int(result.stderr.decode().strip().splitlines()[-1].split()[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--batches", type=int, default=8)
    args = parser.parse_args()
    benchlib.build()
    work = benchlib.temp_folder("quibex-memory-")
    server = benchlib.DevServer(work / "server")
    try:
        client = benchlib.Client(work / "client", server)
        client.sign_in()
        client.uploads.mkdir(parents=True, exist_ok=True)
        idle = peak_kib(client, "--upload-now")
        benchlib.make_files(client.uploads, 5 * args.batches, 5 << 20, seed=2)
        uploading = peak_kib(client, "--upload-now")
        delivered = len(server.received())
        headless = client.start("--headless")
        time.sleep(5)
        headless_rss = benchlib.status_kib(headless.pid, "VmRSS")
        headless.send_signal(signal.SIGKILL)
        headless.wait()
        print("files delivered: %d in %d requests of 25 MiB" % (delivered, args.batches))
        print("peak RSS, --upload-now over empty folders: %6.1f MiB" % (idle / 1024))
        print("peak RSS, --upload-now over 25 MiB batches: %6.1f MiB" % (uploading / 1024))
        print("headless client idle, RSS after 5 s:       %6.1f MiB" % (headless_rss / 1024))
        print("uploading costs %.1f MiB over idle (goal < 16 MiB)" % ((uploading - idle) / 1024))
    finally:
        server.stop()
        benchlib.remove(work)


if __name__ == "__main__":
    main()
