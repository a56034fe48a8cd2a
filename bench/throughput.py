#!/usr/bin/env python3
"""Upload throughput of the client against the devserver, and of curl uploading the same files
in the same batches (the same multipart fields, one request per batch) to the same server in
the same run: one curl process per batch, and one curl process sending every batch over one
reused connection (`--next`). Rounds turn the order of the three; medians are compared (goals:
ratio >= 0.9 against curl per batch, >= 1.0 for the whole process against curl --next).

The client's figure is taken twice: for the whole `--upload-now` process (start-up, token
checks, staging, upload, backups) and for its upload phase alone (log lines "Upload cycle:
staged" to "Batch upload total", millisecond stamps). The requests alone, summed, are compared
too: the client's from its log ("-> 200 in N ms"), curl --next's from its `%{time_total}`;
what the whole process takes beyond that sum is its own work.

    bench/throughput.py [--files 400] [--size-kib 1024] [--rounds 3]
"""

import argparse
import os
import re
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


def form_fields(batch):
    """curl's -F arguments for one batch: the client's multipart fields, text fields first."""
    args = []
    for i, _ in enumerate(batch):
        args += ["-F", "Files[%d].RelativeFolderPath=ToVorsel" % i,
                 "-F", "files[%d].Type=ToVorsel" % i]
    for i, path in enumerate(batch):
        args += ["-F", "Files[%d].File=@%s;type=application/octet-stream" % (i, path)]
    return args


def curl_batches(paths, batch_size, url, token):
    for first in range(0, len(paths), batch_size):
        batch = paths[first:first + batch_size]
        args = ["curl", "-s", "-S", "-o", "/dev/null", "-w", "%{http_code}",
                "-H", "Authorization: Bearer " + token]
        args += form_fields(batch)
        status = subprocess.run(args + [url], check=True, stdout=subprocess.PIPE).stdout
        if status != b"200":
            raise RuntimeError("curl got HTTP %s" % status.decode())


def curl_one_process(paths, batch_size, url, token):
    """All batches from one curl process, one request after the other over one reused
    connection (`--next` starts the next request of the same process). Returns the seconds
    the requests took, summed."""
    args = ["curl", "-s", "-S"]
    count = 0
    for first in range(0, len(paths), batch_size):
        batch = paths[first:first + batch_size]
        if first > 0:
            args.append("--next")
        args += ["-o", "/dev/null", "-w", "%{http_code} %{time_total}\n",
                 "-H", "Authorization: Bearer " + token]
        args += form_fields(batch)
        args.append(url)
        count += 1
    lines = subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout.split(b"\n")
    answers = [line.split() for line in lines if line.strip()]
    if [a[0] for a in answers] != [b"200"] * count:
        raise RuntimeError("curl --next got %s" % answers)
    return sum(float(a[1]) for a in answers)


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
        whole, phase, curl, curl_next = [], [], [], []
        client_requests, curl_next_requests = [], []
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
            log = client.log_text()
            phase.append(log_seconds(log, "Upload cycle: staged", "Batch upload total"))
            # The log holds every round: this run's requests are the last ones.
            times = re.findall(r"upload/multiple -> 200 in ([0-9.]+)ms", log)
            requests = (len(paths) + 19) // 20
            client_requests.append(sum(float(t) for t in times[-requests:]) / 1000)

        def run_curl():
            started = time.perf_counter()
            curl_batches(paths, 20, url, token)
            curl.append(time.perf_counter() - started)

        def run_curl_next():
            started = time.perf_counter()
            curl_next_requests.append(curl_one_process(paths, 20, url, token))
            curl_next.append(time.perf_counter() - started)

        runners = [run_client, run_curl_next, run_curl]
        for round_number in range(args.rounds):
            # The order turns every round, so that none always goes first.
            shift = round_number % len(runners)
            for run in runners[shift:] + runners[:shift]:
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
        print("curl --next, one process:%7.1f MiB/s  (median %.3f s; %s)"
              % (rate(curl_next), statistics.median(curl_next),
                 ", ".join("%.3f" % s for s in curl_next)))
        print("ratio client/curl: upload phase %.2f, whole process %.2f (goal >= 0.9)"
              % (rate(phase) / rate(curl), rate(whole) / rate(curl)))
        print("ratio whole process/curl --next: %.2f (goal >= 1.0)"
              % (rate(whole) / rate(curl_next)))
        median = statistics.median
        print("requests alone, summed: client %.3f s, curl --next %.3f s (medians; ratio %.2f)"
              % (median(client_requests), median(curl_next_requests),
                 median(curl_next_requests) / median(client_requests)))
        print("beyond its requests: client %.3f s, curl --next %.3f s (medians of the"
              " differences)" % (median(w - r for w, r in zip(whole, client_requests)),
                                 median(c - r for c, r in zip(curl_next, curl_next_requests))))
    finally:
        server.stop()
        benchlib.remove(work)
        benchlib.remove(shm)


if __name__ == "__main__":
    main()
