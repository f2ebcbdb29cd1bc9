"""The evaluation log: every evaluated point in an SQLite database.

Each evaluation is committed on its own as it completes (write-ahead log,
synchronous commits), so a crash of the driver at any moment leaves a
consistent database holding every evaluation that finished before it. A point
is keyed by the exact bytes of its parameter vector; its moments are stored as
the exact bytes of their doubles, so a resumed run sees bit for bit what the
interrupted one saw.
"""

from __future__ import annotations

import json
import sqlite3
import time

import numpy as np

_SCHEMA = """
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS evaluations (
    point     BLOB PRIMARY KEY,   -- the parameter vector, float64 bytes
    sequence  INTEGER,            -- its place in the run's sequence of points (NULL until its
                                  -- batch is numbered: evaluated ahead by a local search)
    stage     TEXT NOT NULL,      -- global, local, polish, jacobian
    parameters TEXT NOT NULL,     -- the parameter vector, readable
    moments   BLOB,               -- float64 bytes
    criterion REAL,               -- NULL for a non-finite criterion
    seconds   REAL NOT NULL,
    worker    TEXT NOT NULL,
    finished  REAL NOT NULL       -- unix time
);
CREATE TABLE IF NOT EXISTS failures (
    id        INTEGER PRIMARY KEY,
    point     BLOB NOT NULL,
    sequence  INTEGER,
    parameters TEXT NOT NULL,
    message   TEXT NOT NULL,
    worker    TEXT NOT NULL,
    finished  REAL NOT NULL
);
"""


class SettingsMismatch(ValueError):
    """The log was written by a run with other settings."""


def point_key(x):
    return np.ascontiguousarray(x, dtype="<f8").tobytes()


class EvaluationLog:
    def __init__(self, path):
        self.path = str(path)
        self._db = sqlite3.connect(self.path, isolation_level=None)
        self._db.execute("PRAGMA journal_mode=WAL")
        self._db.execute("PRAGMA synchronous=FULL")
        self._db.executescript(_SCHEMA)
        self._allow_unplaced_evaluations()

    def _allow_unplaced_evaluations(self):
        """Logs written before polls were evaluated ahead require every evaluation's sequence;
        such a log's tables are copied, in one transaction, into ones that do not."""
        creates = {statement.split()[5]: statement for statement in _SCHEMA.split(";") if "CREATE" in statement}
        old = [table for table in ("evaluations", "failures")
               if any(column[1] == "sequence" and column[3]
                      for column in self._db.execute(f"PRAGMA table_info({table})"))]
        if not old:
            return
        with self._db:
            self._db.execute("BEGIN IMMEDIATE")
            for table in old:
                self._db.execute(f"ALTER TABLE {table} RENAME TO {table}_required")
                self._db.execute(creates[table])
                self._db.execute(f"INSERT INTO {table} SELECT * FROM {table}_required")
                self._db.execute(f"DROP TABLE {table}_required")

    def close(self):
        self._db.close()

    def check_settings(self, settings):
        """Record the run's settings, or refuse a log written with others."""
        text = json.dumps(settings, sort_keys=True)
        row = self._db.execute("SELECT value FROM settings WHERE key='run'").fetchone()
        if row is None:
            self._db.execute("INSERT INTO settings VALUES ('run', ?)", (text,))
        elif row[0] != text:
            old = json.loads(row[0])
            differ = sorted(k for k in set(old) | set(settings) if old.get(k) != settings.get(k))
            raise SettingsMismatch(
                f"the log {self.path} was written with other settings ({', '.join(differ)}); "
                "use another log or the same settings")

    def recorded(self):
        """Every logged evaluation: point bytes -> (moments or None)."""
        out = {}
        for point, moments in self._db.execute("SELECT point, moments FROM evaluations"):
            out[point] = None if moments is None else np.frombuffer(moments, dtype="<f8").copy()
        return out

    def record(self, x, sequence, stage, moments, criterion, seconds, worker):
        self._db.execute(
            "INSERT OR REPLACE INTO evaluations VALUES (?,?,?,?,?,?,?,?,?)",
            (point_key(x), sequence, stage, json.dumps([float(v) for v in x]),
             None if moments is None else np.ascontiguousarray(moments, dtype="<f8").tobytes(),
             float(criterion) if np.isfinite(criterion) else None,
             float(seconds), worker, time.time()))

    def number(self, entries):
        """Give logged evaluations their place in the sequence: (point bytes, sequence, stage)
        each, in one transaction."""
        if not entries:
            return
        with self._db:
            self._db.execute("BEGIN")
            self._db.executemany(
                "UPDATE evaluations SET sequence=?, stage=? WHERE point=? AND sequence IS NOT ?",
                [(sequence, stage, key, sequence) for key, sequence, stage in entries])

    def record_failure(self, x, sequence, message, worker):
        self._db.execute(
            "INSERT INTO failures (point, sequence, parameters, message, worker, finished) "
            "VALUES (?,?,?,?,?,?)",
            (point_key(x), sequence, json.dumps([float(v) for v in x]), message, worker, time.time()))


def read_log(path):
    """The logged evaluations in sequence order, as a list of dicts; evaluations not (yet) placed
    in the sequence (those of a run stopped before their batch was numbered) come last, with
    sequence None."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        rows = db.execute(
            "SELECT sequence, stage, parameters, moments, criterion, seconds, worker "
            "FROM evaluations ORDER BY sequence IS NULL, sequence, point").fetchall()
    finally:
        db.close()
    return [
        {"sequence": s, "stage": st, "parameters": json.loads(p),
         "moments": None if m is None else np.frombuffer(m, dtype="<f8").copy(),
         "criterion": float("inf") if c is None else c, "seconds": sec, "worker": w}
        for s, st, p, m, c, sec, w in rows
    ]
