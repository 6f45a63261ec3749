#!/usr/bin/python3
"""Prints a table as an independent reader sees it: "count N", then per record the deletion mark and
each field ("|" between them). Texts and memos as hex of their code page 866 bytes (C fields without
trailing blanks), numbers with six decimals, dates as yyyymmdd, logicals T/F, no value as "-".
Records are printed sorted, as the readers do not agree on where deleted ones go.
Usage: read_table.py dbfread|dbf TABLE OUTPUT"""
import datetime
import decimal
import sys


def encode(value, ftype):
    if value is None:
        return "x" if ftype in "MGBP" else "-"
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, (int, float, decimal.Decimal)):
        return "n%.6f" % float(value)
    if isinstance(value, datetime.datetime):
        return "t" + value.strftime("%Y%m%d%H%M%S")
    if isinstance(value, datetime.date):
        return "d" + value.strftime("%Y%m%d")
    if isinstance(value, str):
        value = value.encode("cp866")
    value = bytes(value)
    if ftype == "C":
        value = value.rstrip(b" \0")
    return "x" + value.hex()


def read_dbfread(path):
    import dbfread
    table = dbfread.DBF(path, encoding="cp866", load=False, ignore_missing_memofile=False)
    types = [f.type for f in table.fields]
    rows = []
    for record in table.records:
        rows.append(["F"] + [encode(v, t) for v, t in zip(record.values(), types)])
    for record in table.deleted:
        rows.append(["T"] + [encode(v, t) for v, t in zip(record.values(), types)])
    return table.header.numrecords, rows


def read_dbf(path):
    import dbf
    table = dbf.Table(path, codepage="cp866")
    table.open(dbf.READ_ONLY)
    try:
        types = [table.field_info(name).field_type for name in table.field_names]
        types = [chr(t) if isinstance(t, int) else str(t) for t in types]
        rows = []
        for record in table:
            values = []
            for value, ftype in zip(record, types):
                if value is not None and type(value).__name__ == "Logical":
                    value = None if value is dbf.Unknown else bool(value)
                elif value is not None and type(value).__name__ == "Date":
                    value = value._date if value else None
                values.append(encode(value, ftype))
            rows.append(["T" if dbf.is_deleted(record) else "F"] + values)
        return len(table), rows
    finally:
        table.close()


def main():
    tool, path, output = sys.argv[1], sys.argv[2], sys.argv[3]
    count, rows = read_dbfread(path) if tool == "dbfread" else read_dbf(path)
    with open(output, "w") as out:
        out.write("count %d\n" % count)
        for line in sorted("|".join(row) for row in rows):
            out.write(line + "\n")


main()
