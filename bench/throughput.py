#!/usr/bin/env python3
"""Upload throughput of the client against the devserver, and of curl uploading the same files
in the same batches (the same multipart fields, one request per batch) to the same server in
the same run. Rounds alternate between the two; medians are compared (goal: ratio >= 0.9).

The client's figure is taken twice: for the whole `--upload-now` process (start-up, token
checks, staging, upload, backups) and for its upload phase alone (log lines "Upload cycle:
staged" to "Batch upload total", millisecond stamps).

    bench/throughput.py [--files 400] [--size-kib 1024] [--rounds 3]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib  # noqa: E402


def log_seconds(text, start_marker, end_marker):
    def stamp(line):
        return datetime.strptime(line[:23], "%Y-%m-%d %H:%M:%S,%f")
    start = [line for line in text.splitlines() if start_marker in line][-1]
    end = [line for line in text.splitlines() if end_marker in line][-1]
    return (stamp(end) - stamp(start)).total_seconds()


def curl_batches(paths, batch_size, url, token):
    for first in range(0, len(paths), batch_size):
        batch = paths[first:first + batch_size]
        args = ["curl", "-s", "-S", "-o", "/dev/null", "-w", "%{http_code}",
                "-H", "Authorization: Bearer " + token]
        for i, _ in enumerate(batch):
            args += ["-F", "Files[%d].RelativeFolderPath=ToVorsel" % i,
                     "-F", "files[%d].Type=ToVorsel" % i]
        for i, path in enumerate(batch):
            args += ["-F", "Files[%d].File=@%s;type=application/octet-stream" % (i, path)]
        status = subprocess.run(args + [url], check=True, stdout=subprocess.PIPE).stdout
        if status != b"200":
            raise RuntimeError("curl got HTTP %s" % status.decode())


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--files", type=int, default=400)
    parser.add_argument("--size-kib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    benchlib.build()
    work = benchlib.temp_folder("quibex-throughput-")
    # The service keeps what it receives in memory (tmpfs), so that disk write-back, which
    # the two uploaders would otherwise each pay for the other, stays out of the figures.
    shm = benchlib.Path(tempfile.mkdtemp(prefix="quibex-throughput-", dir="/dev/shm"))
    server = benchlib.DevServer(shm / "server")
    try:
        client = benchlib.Client(work / "client", server)
        client.sign_in()
        token = client.token()
        pristine = work / "pristine"
        benchlib.make_files(pristine, args.files, args.size_kib * 1024, seed=1)
        paths = sorted(pristine.iterdir())
        total = sum(p.stat().st_size for p in paths)
        url = server.base_url + "/api/upload/multiple"
        whole, phase, curl = [], [], []
        def run_client():
            client.uploads.mkdir(parents=True, exist_ok=True)
            for p in paths:
                os.link(p, client.uploads / p.name)
            started = time.perf_counter()
            result = client.run("--upload-now")
            whole.append(time.perf_counter() - started)
            if b"Upload successful - %d files" % args.files not in result.stdout:
                raise RuntimeError("the client did not deliver everything:\n"
                                   + result.stdout.decode())
            phase.append(log_seconds(client.log_text(), "Upload cycle: staged",
                                     "Batch upload total"))

        def run_curl():
            started = time.perf_counter()
            curl_batches(paths, 20, url, token)
            curl.append(time.perf_counter() - started)

        for round_number in range(args.rounds):
            # Each goes first in every other round.
            for run in ((run_client, run_curl) if round_number % 2 == 0 else (run_curl, run_client)):
                run()
                # What the service stored goes, so that memory stays free.
                benchlib.remove(shm / "server" / "received")
        mib = total / (1 << 20)
        rate = lambda seconds: mib / statistics.median(seconds)  # noqa: E731
        print("files: %d x %d KiB = %.0f MiB, batches of 20 files (%d requests), %d rounds"
              % (args.files, args.size_kib, mib, (args.files + 19) // 20, args.rounds))
        print("curl:                    %7.1f MiB/s  (median %.3f s; %s)"
              % (rate(curl), statistics.median(curl), ", ".join("%.3f" % s for s in curl)))
        print("client, upload phase:    %7.1f MiB/s  (median %.3f s; %s)"
              % (rate(phase), statistics.median(phase), ", ".join("%.3f" % s for s in phase)))
        print("client, whole process:   %7.1f MiB/s  (median %.3f s; %s)"
              % (rate(whole), statistics.median(whole), ", ".join("%.3f" % s for s in whole)))
        print("ratio client/curl: upload phase %.2f, whole process %.2f (goal >= 0.9)"
              % (rate(phase) / rate(curl), rate(whole) / rate(curl)))
    finally:
        server.stop()
        benchlib.remove(work)
        benchlib.remove(shm)


if __name__ == "__main__":
    main()
