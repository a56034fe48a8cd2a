#!/usr/bin/env python3
"""Crash matrix: the client is killed with SIGKILL in mid-work, restarted, and must neither
lose nor double a file.

Part 1, random moments: about 1000 files lie in the watched folders; the headless client is
started, killed at a seeded random moment (during its start-up recovery or during a timed
upload cycle, whose uploads the devserver slows a little), and started again, many times.
After each kill every file lies exactly once in the backup tree, its source folder, the
staging area or the Failed tree. At the end one-shot cycles (--upload-now) run until nothing
is pending, and every file must be in the backup tree (received by the service) or, for the
two files the service rejects, in the Failed tree.

Part 2, every step of one file's cycle: `--upload-now` over one file is run under strace, which
kills it on entry to the k-th call of one system call (open, write, rename, unlink, mkdir,
connect, send, ...), for every call the cycle makes. The next runs recover and upload the file.

Part 3, interrupted multi-batch runs: `--upload-now` over many files in small batches is killed
after a seeded number of its batches were acknowledged, eight times in a row. A batch that the
client acknowledged (it went on to send the next one) must never be received again, and no
interruption may cost a file an attempt: at the end nothing is in the Failed tree.

Reported: files received twice by the service because their acknowledgement was lost with the
process (at-least-once delivery), and anything lost, doubled or left behind.

    bench/crash_matrix.py [--files 1000] [--kills 30] [--seed 8] [--skip-random] [--skip-steps]
                          [--skip-interrupted] [--interrupted-files 504]
"""

import argparse
import json
import random
import re
import subprocess
import sys
import time
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import benchlib  # noqa: E402
from census import Census, clean  # noqa: E402

REJECTED = ("doc-00042.pdf", "doc-00777.pdf")


def make_inputs(client, count, seed, first=0):
    """`count` files of 1 KiB to 256 KiB, two hours old, in two categories and a subfolder.
    Returns {digest: name}."""
    rng = random.Random(seed)
    inputs = {}
    then = time.time() - 7200
    folders = [client.root / "Upload Folders" / "ToVorsel",
               client.root / "Upload Folders" / "ToVorsel" / "sub",
               client.root / "Upload Folders" / "Scans"]
    for folder in folders:
        folder.mkdir(parents=True, exist_ok=True)
    import hashlib
    import os
    for i in range(first, first + count):
        name = "doc-%05d.pdf" % i
        data = rng.randbytes(rng.randint(1024, 256 * 1024))
        path = folders[i % len(folders)] / name
        path.write_bytes(data)
        os.utime(path, (then, then))
        inputs[hashlib.sha256(data).hexdigest()] = name
    return inputs


class Service(benchlib.DevServer):
    """The devserver, remembering what it received across resets of its control state."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.earlier = []
        self.rules = []

    def reject(self, pattern, error):
        self.rules.append({"pattern": pattern, "error": error})
        self.control("POST", "reject", self.rules[-1])

    def reset(self, forget=False):
        """Clears leftover scripts; reject rules stay unless `forget`."""
        self.earlier = [] if forget else self.all_received()
        self.control("POST", "reset", {})
        if forget:
            self.rules = []
        for rule in self.rules:
            self.control("POST", "reject", rule)

    def all_received(self):
        return self.earlier + self.received()


def duplicates(server):
    counts = Counter(r["sha256"] for r in server.all_received())
    return sum(n - 1 for n in counts.values()), sum(1 for n in counts.values() if n > 1)


def settle_until_done(client, inputs, rounds=12):
    """One-shot cycles until nothing is pending in the source folders or the staging area."""
    for _ in range(rounds):
        places = Census(client.root).places(inputs)
        if not places.get("source") and not places.get("staging"):
            return
        client.run("--upload-now")


def random_moments(args, work):
    print("== Part 1: %d SIGKILLs at seeded random moments over %d files (seed %d)"
          % (args.kills, args.files, args.seed))
    rng = random.Random(args.seed)
    server = Service(work / "server-random", log_path=work / "server-random.log")
    try:
        # Small batches and slowed answers make a cycle over 1000 files last half a minute.
        client = benchlib.Client(work / "client-random", server, "[AUTH]\nbatch_size = 5\n")
        client.sign_in()
        inputs = make_inputs(client, args.files, args.seed)
        for name in REJECTED:
            server.reject(name, "Rejected by policy")
        problems_seen = 0
        for k in range(1, args.kills + 1):
            places = Census(client.root).places(inputs)
            pending = places.get("source", 0) + places.get("staging", 0)
            requests = (pending + 4) // 5
            server.control("POST", "script",
                           {"endpoint": "upload", "responses": [{"delay_ms": 120}] * requests})
            if rng.random() < 0.2:
                when = rng.uniform(0.0, 2.0)           # start-up: validation, orphan recovery
            else:
                # Inside the first timed cycle, which starts a minute after start and takes
                # about 0.15 s per request.
                when = 60.0 + rng.uniform(0.0, 1.0 + 0.15 * requests)
            out = open(work / ("headless-%02d.out" % k), "wb")
            proc = client.start("--headless", stdout=out)
            time.sleep(when)
            proc.kill()
            proc.wait()
            out.close()
            server.reset()  # leftover scripts go
            census = Census(client.root)
            problems = census.problems(inputs, tidy=False)
            problems_seen += len(problems)
            places = census.places(inputs)
            print("kill %2d at %6.2f s: %s%s" % (k, when, places,
                                                 "" if not problems else "  PROBLEMS:"))
            for p in problems[:20]:
                print("    " + p)
            if places.get("source", 0) + places.get("staging", 0) < args.files // 10:
                print("   (little left; dropping the next %d files)" % args.files)
                inputs.update(make_inputs(client, args.files, args.seed + k, first=len(inputs)))
        settle_until_done(client, inputs)
        census = Census(client.root)
        problems = census.problems(inputs)
        places = census.places(inputs)
        received = {r["sha256"] for r in server.all_received()}
        not_received = [inputs[d] for d in inputs
                        if census.where(d) and census.where(d)[0][0] == "backup"
                        and d not in received]
        failed_names = sorted(inputs[d] for d in inputs
                              if census.where(d) and census.where(d)[0][0] == "failed")
        # A kill in mid-upload leaves the cycle's files in the staging area, and recovering
        # them costs each an attempt; a file whose attempts a series of kills used up is
        # quarantined like any other (the user can send it back from the menu).
        reasons = Counter()
        for record in (client.root / "System" / "Failed").rglob("metadata.json"):
            reasons[json.loads(record.read_text()).get("reason")] += 1
        extra, files_twice = duplicates(server)
        print("final: %s" % places)
        print("quarantined: %d, by reason: %s" % (len(failed_names), dict(reasons)))
        print("backed up but never received: %d" % len(not_received))
        print("files received more than once: %d (%d extra copies)" % (files_twice, extra))
        for p in problems:
            print("    PROBLEM " + p)
        ok = (not problems and problems_seen == 0 and not not_received
              and set(REJECTED) <= set(failed_names)
              and set(places) <= {"backup", "failed"})
        print("part 1: %s" % ("PASS" if ok else "FAIL"))
        return ok
    finally:
        server.stop()


STEP_CALLS = ["openat", "mkdir", "mkdirat", "rename", "renameat", "renameat2", "link", "linkat",
              "unlink", "unlinkat", "rmdir", "write", "pwrite64", "ftruncate", "fsync",
              "fdatasync", "connect", "sendto", "sendmsg", "sendfile", "copy_file_range"]
CALL_LINE = re.compile(r"^(?:\d+ +)?([a-z0-9_]+)\((.*)")


def one_file(client, server):
    """A fresh upload root holding one file; returns {digest: name}."""
    benchlib.remove(client.root)
    folder = client.root / "Upload Folders" / "ToVorsel" / "sub"
    inputs = {}
    data = ("the one file %f" % time.time()).encode() * 100
    import hashlib
    import os
    folder.mkdir(parents=True)
    (folder / "one.pdf").write_bytes(data)
    os.utime(folder / "one.pdf", (time.time() - 7200,) * 2)
    inputs[hashlib.sha256(data).hexdigest()] = "one.pdf"
    server.reset(forget=True)
    return inputs


def traced_run(client, trace_file, inject=None):
    args = ["strace", "-f", "-qq", "-o", str(trace_file), "-e", "trace=" + ",".join(STEP_CALLS)]
    if inject:
        call, k = inject
        args += ["-e", "inject=%s:signal=SIGKILL:when=%d" % (call, k)]
    return subprocess.run(args + client.command("--upload-now"), env=client.env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def every_step(args, work):
    print("== Part 2: SIGKILL on entry to every system call of one file's cycle")
    server = Service(work / "server-steps", log_path=work / "server-steps.log")
    try:
        client = benchlib.Client(work / "client-steps", server)
        client.sign_in()
        one_file(client, server)
        trace = work / "steps.trace"
        traced_run(client, trace)
        steps = []
        seen = Counter()
        for line in trace.read_text().splitlines():
            m = CALL_LINE.match(line)
            if m and m.group(1) in STEP_CALLS:
                seen[m.group(1)] += 1
                steps.append((m.group(1), seen[m.group(1)], m.group(2)[:150]))
        print("one cycle makes %d such calls" % len(steps))
        ok = True
        outcomes = Counter()
        twice = []
        leftovers = []
        for number, (call, k, text) in enumerate(steps, 1):
            inputs = one_file(client, server)
            rc = traced_run(client, work / "step.trace", (call, k))
            after_crash = Census(client.root)
            problems = after_crash.problems(inputs, tidy=False)
            where = after_crash.places(inputs)
            place = next(iter(where))
            for attempt in range(3):  # restart: recovery, then upload, until backed up
                if attempt > 0 and Census(client.root).places(inputs).get("backup"):
                    break
                client.run("--upload-now")
            final = Census(client.root)
            problems += final.problems(inputs)
            if final.leftovers:
                leftovers.append("%s #%d: %s" % (call, k, ", ".join(
                    str(p.relative_to(client.root)) for p in final.leftovers)))
            extra, _ = duplicates(server)
            if final.places(inputs) != {"backup": 1}:
                problems.append("not backed up after recovery: %s" % final.places(inputs))
            outcomes[place] += 1
            if extra:
                twice.append("%s #%d %s" % (call, k, text))
            if problems or rc not in (137, -9):
                ok = ok and not problems
                print("step %3d %s #%d (exit %d) %s" % (number, call, k, rc, text))
                for p in problems:
                    print("    PROBLEM " + p)
        print("kill points: %d; the file lay, right after the kill, in: %s"
              % (len(steps), dict(outcomes)))
        print("received twice after a kill at %d points (acknowledgement lost with the "
              "process):" % len(twice))
        for t in twice:
            print("    " + t)
        print("temporary files left behind at %d points:" % len(leftovers))
        for t in leftovers:
            print("    " + t)
        print("part 2: %s" % ("PASS" if ok else "FAIL"))
        return ok
    finally:
        server.stop()


def upload_requests(server):
    return [r for r in server.control("GET", "requests")
            if r["path"].endswith("/api/upload/multiple")]


def interrupted_batches(args, work):
    runs = 8
    print("== Part 3: %d runs over %d files killed after some acknowledged batches (seed %d)"
          % (runs, args.interrupted_files, args.seed))
    rng = random.Random(args.seed)
    server = Service(work / "server-interrupted", log_path=work / "server-interrupted.log")
    try:
        client = benchlib.Client(work / "client-interrupted", server)
        client.sign_in()
        # The batch size is a per-user setting: the first start wrote its default to user.ini,
        # which lies over the base files.
        ini = client.user_dir() / "user.ini"
        ini.write_text(re.sub(r"(?m)^batch_size = .*$", "batch_size = 5", ini.read_text()))
        inputs = make_inputs(client, args.interrupted_files, args.seed)
        # Digests the client had acknowledged (it went past their batch), and those the service
        # received again after that. A file of the request cut short by the kill may have reached
        # the service unacknowledged; sending it again in the next run is the rule, not a fault.
        acknowledged = set()
        resent = set()
        cut_short = 0

        def note_received(received, last):
            for r in sorted(received, key=lambda r: r["request"]):
                if r["sha256"] in acknowledged:
                    resent.add(r["sha256"])
                if r["request"] < last:
                    acknowledged.add(r["sha256"])

        problems = []
        for k in range(1, runs + 1):
            places = Census(client.root).places(inputs)
            pending = places.get("source", 0) + places.get("staging", 0)
            requests = (pending + 4) // 5
            if requests < 2:
                break
            server.control("POST", "script",
                           {"endpoint": "upload", "responses": [{"delay_ms": 50}] * requests})
            target = rng.randint(2, requests)   # kill while request `target` is on its way
            proc = client.start("--upload-now")
            deadline = time.time() + 120
            while time.time() < deadline and len(upload_requests(server)) < target:
                time.sleep(0.01)
            proc.kill()
            proc.wait()
            # Received files carry the ordinal of their upload request; the journal's "n" counts
            # every request (token checks too), so the last upload is the count of uploads seen.
            last = len(upload_requests(server))
            # The client sent a later request, so it had judged the earlier ones' answers.
            received = server.received()
            note_received(received, last)
            cut_short += sum(1 for r in received if r["request"] == last)
            server.reset()
            census = Census(client.root)
            problems += census.problems(inputs, tidy=False)
            print("run %d killed in request %d of %d: %s" % (k, last, requests,
                                                          census.places(inputs)))
        settle_until_done(client, inputs)
        note_received(server.received(), 0)
        census = Census(client.root)
        problems += census.problems(inputs)
        places = census.places(inputs)
        resent = sorted(inputs[d] for d in resent)
        extra, files_twice = duplicates(server)
        print("final: %s" % places)
        print("acknowledged before a kill: %d files; received again after that: %d"
              % (len(acknowledged), len(resent)))
        print("received in the request a kill cut short, before its answer: %d files" % cut_short)
        print("files received more than once: %d (%d extra copies)" % (files_twice, extra))
        for p in problems + ["acknowledged, then received again: %s" % n for n in resent[:20]]:
            print("    PROBLEM " + p)
        ok = not problems and not resent and set(places) <= {"backup"}
        print("part 3: %s" % ("PASS" if ok else "FAIL"))
        return ok
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--files", type=int, default=1000)
    parser.add_argument("--kills", type=int, default=30)
    parser.add_argument("--seed", type=int, default=8)
    parser.add_argument("--skip-random", action="store_true")
    parser.add_argument("--skip-steps", action="store_true")
    parser.add_argument("--skip-interrupted", action="store_true")
    parser.add_argument("--interrupted-files", type=int, default=504)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    benchlib.build()
    work = benchlib.temp_folder("quibex-crash-")
    print("work folder: %s" % work)
    ok = True
    try:
        if not args.skip_steps:
            ok = every_step(args, work) and ok
        if not args.skip_random:
            ok = random_moments(args, work) and ok
        if not args.skip_interrupted:
            ok = interrupted_batches(args, work) and ok
    finally:
        if not args.keep:
            benchlib.remove(work)
    print("crash matrix: %s" % ("PASS" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
