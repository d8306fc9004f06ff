#!/usr/bin/python3
"""Reads vorn-decode's CSV, its --split files and its SQLite database with
Python's own csv and sqlite3 modules, and checks every value of the kinds'
rows against the CSV: the same texts in the split files (and the dropped
columns empty in the CSV), the same values, typed, in the tables.

  check_kinds.py CSV SPLIT_DIR SQLITE_FILE
Exit status 0 when all agree; else 1, the first differences on stderr."""
import csv, sqlite3, sys

KINDS = {"TLM": "telemetry", "GGA": "gga", "APRS": "aprs"}
TEXTS = {"journal", "kind", "journal_time", "status", "utc_time", "utm_band"}
INTEGERS = {"line", "quality", "satellites", "utm_zone", "start_point", "aprs_course_deg", "aprs_speed_kn",
            "aprs_altitude_ft"} | {"raw%d" % i for i in range(1, 9)}

def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]

def sql_type(column):
    return "TEXT" if column in TEXTS else "INTEGER" if column in INTEGERS else "REAL"

def expected_value(column, text):
    if text == "":
        return None
    try:
        if sql_type(column) == "INTEGER":
            return int(text)
        if sql_type(column) == "REAL":
            return float(text)
    except ValueError:
        pass
    return text

def main(csv_path, split_dir, sqlite_path):
    errors = []
    header, rows = read_csv(csv_path)
    db = sqlite3.connect(sqlite_path)
    checked = 0
    for kind, table in KINDS.items():
        mine = [r for r in rows if r[2] == kind]
        split_header, split_rows = read_csv("%s/%s.csv" % (split_dir, table))
        if split_header[:4] != header[:4] or not set(split_header) <= set(header):
            errors.append("%s.csv: header %s" % (table, split_header))
            continue
        if len(split_rows) != len(mine):
            errors.append("%s.csv: %d rows, the CSV has %d" % (table, len(split_rows), len(mine)))
        columns = [c[1] for c in db.execute("PRAGMA table_info(%s)" % table)]
        types = [c[2] for c in db.execute("PRAGMA table_info(%s)" % table)]
        if columns != split_header:
            errors.append("table %s: columns %s, not those of %s.csv" % (table, columns, table))
        if types != [sql_type(c) for c in columns]:
            errors.append("table %s: types %s" % (table, types))
        db_rows = db.execute("SELECT * FROM %s ORDER BY rowid" % table).fetchall()
        if len(db_rows) != len(mine):
            errors.append("table %s: %d rows, the CSV has %d" % (table, len(db_rows), len(mine)))
        at = {c: header.index(c) for c in header}
        kept = set(split_header)
        for n, (full, split, stored) in enumerate(zip(mine, split_rows, db_rows)):
            for c in header:
                if c not in kept and full[at[c]] != "":
                    errors.append("%s row %d: column %s dropped but not empty: %r" % (table, n, c, full[at[c]]))
            for i, c in enumerate(split_header):
                text = full[at[c]]
                if split[i] != text:
                    errors.append("%s.csv row %d, %s: %r, the CSV has %r" % (table, n, c, split[i], text))
                want = expected_value(c, text)
                got = stored[i]
                if got != want or type(got) is not type(want):
                    errors.append("table %s row %d, %s: %r, the CSV has %r" % (table, n, c, got, text))
                checked += 1
    if errors:
        sys.stderr.write("\n".join(errors[:20]) + "\n")
        return 1
    print("%d values agree" % checked)
    return 0

if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
