#!/usr/bin/env python3
"""The headless client signed in and idle with empty folders for ten minutes (an upload cycle
every minute: orphan recovery, token validation, listing the folders): CPU time and wake-ups
(context switches of all its threads), counted from five seconds after start so that start-up
is left out (goal: under 0.5 s CPU).

    bench/idle.py [--minutes 10] [--no-build]

--no-build measures the binaries already in QUIBEX_BUILD (default build-rel/) as they are.
"""

import argparse
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()
    if not args.no_build:
        benchlib.build()
    work = benchlib.temp_folder("quibex-idle-")
    server = benchlib.DevServer(work / "server")
    try:
        client = benchlib.Client(work / "client", server)
        client.sign_in()
        proc = client.start("--headless")
        time.sleep(5)
        cpu0 = benchlib.cpu_seconds(proc.pid)
        vol0, invol0 = benchlib.context_switches(proc.pid)
        time.sleep(args.minutes * 60)
        cpu1 = benchlib.cpu_seconds(proc.pid)
        vol1, invol1 = benchlib.context_switches(proc.pid)
        rss = benchlib.status_kib(proc.pid, "VmRSS")
        threads = len(list(Path("/proc/%d/task" % proc.pid).iterdir()))
        proc.send_signal(signal.SIGTERM)
        proc.wait()
        validations = sum(1 for r in server.control("GET", "requests")
                          if r["path"].endswith("/api/auth/validate"))
        wakeups = (vol1 - vol0) + (invol1 - invol0)
        print("idle for %.1f min: CPU %.2f s (goal < 0.5 s), start-up CPU %.2f s"
              % (args.minutes, cpu1 - cpu0, cpu0))
        print("wake-ups (context switches): %d voluntary + %d involuntary = %.1f per second"
              % (vol1 - vol0, invol1 - invol0, wakeups / (args.minutes * 60)))
        print("threads: %d, RSS %.1f MiB, token validations sent: %d"
              % (threads, rss / 1024, validations))
    finally:
        server.stop()
        benchlib.remove(work)


if __name__ == "__main__":
    main()
