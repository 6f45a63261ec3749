#!/usr/bin/python3
"""Writes the tables that the engine must read, with python3-dbf, code page 866.
Usage: write_table.py db3|clp|fp|vfp TABLE"""
import datetime
import decimal
import sys

import dbf

LAYOUTS = {
    "db3": "NAME C(20); AGE N(5,1); SEX L; BORN D; RES M",
    "clp": "NOTE C(300); N N(3,0)",
    "fp": "NAME C(10); RES M; PIC G",
    "vfp": "NAME C(10); CNT I; PRICE Y; WHEN T; RES M; AMT B",
}

ROWS = {
    "db3": [("Иванов Пётр", 42.5, True, dbf.Date(2020, 3, 15), "первая строка\r\nвторая"),
            ("Smith", -3, False, None, ""),
            ("Gone", 1, None, None, "x")],
    "clp": [("Д" * 150 + "x" * 150, 7), ("short", 0)],
    "fp": [("А", "текст", b"\x00\x1a\x1f\xff" * 40), ("B", "", b"")],
    "vfp": [("Б", 12, decimal.Decimal("3.1415"), datetime.datetime(2021, 5, 6, 7, 8, 9), "memo", 2.5),
            ("C", -5, decimal.Decimal("-0.0001"), datetime.datetime(1999, 12, 31, 23, 59, 59), "", -1.25)],
}


def main():
    kind, path = sys.argv[1], sys.argv[2]
    table = dbf.Table(path, LAYOUTS[kind], dbf_type=kind, codepage="cp866")
    table.open(dbf.READ_WRITE)
    for row in ROWS[kind]:
        table.append(row)
    if kind == "db3":
        dbf.delete(table[2])
    table.close()


main()
