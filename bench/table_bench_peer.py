#!/usr/bin/python3
"""The table benchmark's work done with python3-dbf, which writes no dBASE IV table: the same fields
in a dBASE III table with its memo file. Usage: table_bench_peer.py write|read TABLE COUNT; each
prints the seconds its loop took."""
import sys
import time

import dbf

FIELDS = ("NAME C(50); AGE C(30); SEX L; EYE L; DIAGN C(250); MDATE C(10); MTIME C(8); FLG1 L; FLG2 L; "
          "FON N(2,0); POINT N(1,0); PAMPL N(2,0); AMPL N(2,0); SOUND L; DELAY N(2,0); RES M")


def main():
    mode, path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    memo = "".join(chr(0x20 + (i % 90)) for i in range(990))
    if mode == "write":
        start = time.perf_counter()
        table = dbf.Table(path, FIELDS, dbf_type="db3", codepage="cp866")
        table.open(dbf.READ_WRITE)
        for i in range(count):
            table.append(("Patient %d" % i, "42", True, False, "diagnosis", "2026.03.15", "10:20:30",
                          False, False, 5, 1, 3, 7, True, 0, memo))
        table.close()
        print("%.6f" % (time.perf_counter() - start))
    else:
        # The loop alone is timed, every field decoded; the seconds are the last line printed.
        start = time.perf_counter()
        table = dbf.Table(path)
        table.open(dbf.READ_ONLY)
        total = 0
        for record in table:
            total += len(tuple(record)[-1])
        table.close()
        print(time.perf_counter() - start)
        assert total == 990 * count


main()
