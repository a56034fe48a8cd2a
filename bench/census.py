"""Where the files of an upload root lie, told apart by content (SHA-256); the Python twin of
tests/reliability/file_census.* for the crash matrix."""

import json
import os
import re
from collections import defaultdict
from pathlib import Path

from benchlib import sha256_file

MARKER = re.compile(r"^retry(\d+)(?:_[^._]+)?__", re.IGNORECASE)


def clean(name):
    return MARKER.sub("", name, count=1)


class Census:
    def __init__(self, root):
        self.root = Path(root)
        self.by_digest = defaultdict(list)   # digest -> [(place, path)]
        self.receipts = {}                   # kept path -> digest, of every readable receipt
        self.stale_records = []              # staging records without their file
        # Temporary files of records or metrics whose writing a kill cut short, outside the
        # staging area: no document, and nothing reads them.
        self.leftovers = []
        staging = self.root / "System" / "temp"
        for folder, _, names in os.walk(self.root):
            folder = Path(folder)
            for name in names:
                path = folder / name
                rel = path.relative_to(self.root).parts
                if rel[0] == "backup":
                    place = "backup"
                elif rel[:2] == ("System", "temp"):
                    place = "staging"
                elif rel[:2] == ("System", "Failed"):
                    place = "failed"
                elif rel[0] == "Unsupported Files":
                    place = "unsupported"
                elif rel == ("System", "metrics.json"):
                    continue
                elif rel[0] == "receipts":
                    self._read_receipts(path)
                    continue
                elif rel[0] == "System":
                    place = "elsewhere"
                else:
                    place = "source"
                if name == "metadata.json" and place in ("backup", "failed", "unsupported"):
                    continue
                if place != "staging" and name.startswith(".") and ".tmp-" in name:
                    self.leftovers.append(path)
                    continue
                if place == "staging" and name.endswith(".metadata"):
                    if not (folder / name[: -len(".metadata")]).exists():
                        self.stale_records.append(path)
                    continue
                self.by_digest[sha256_file(path)].append((place, path))
        self.staging = staging

    def _read_receipts(self, path):
        with open(path, "rb") as f:
            for line in f:
                try:
                    receipt = json.loads(line)
                    self.receipts[receipt["kept"]] = receipt["sha256"]
                except (ValueError, KeyError, TypeError):
                    pass  # a line a kill cut short: the reader skips it too

    def where(self, digest):
        return self.by_digest.get(digest, [])

    def problems(self, inputs, tidy=True):
        """Lost, doubled or misplaced files, and with `tidy` also stray files and staging
        records without their file: a list of texts, empty when the invariant holds. Right
        after a kill the staging area may hold such leftovers; the next recovery removes them.
        `inputs` maps each input digest to the name it was dropped under."""
        out = []
        for digest, name in inputs.items():
            seen = self.where(digest)
            if not seen:
                out.append("lost: %s" % name)
            elif len(seen) > 1:
                out.append("more than once: %s at %s" % (name, [str(p) for _, p in seen]))
            else:
                place, path = seen[0]
                if place in ("unsupported", "elsewhere") or clean(path.name) != name:
                    out.append("misplaced: %s at %s" % (name, path))
                elif place == "backup" and self.receipts.get(str(path)) != digest:
                    out.append("backed up without its receipt: %s" % path)
        if not tidy:
            return out
        for digest, seen in self.by_digest.items():
            if digest not in inputs:
                out += ["stray file: %s" % p for _, p in seen]
        out += ["staging record without file: %s" % p for p in self.stale_records]
        return out

    def places(self, inputs):
        counts = defaultdict(int)
        for digest in inputs:
            seen = self.where(digest)
            counts[seen[0][0] if len(seen) == 1 else "?"] += 1
        return dict(counts)
