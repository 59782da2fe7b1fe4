#!/usr/bin/python3
"""Reads or writes the memo texts of a dBASE III table with the independent
python3-dbf library, as an oracle for our memo files.

  dbfmemo.py read TABLE    prints, as JSON, each record's memo texts
  dbfmemo.py write TABLE   makes a table NAME C(10), TEXT M, NOTIZ M with
                           the texts of WRITTEN below
"""
import json
import sys

import dbf

WRITTEN = [
    ("Lok", "Zeile eins\r\nZeile zwei mit Umlaut: Müller\r\n", "kurz"),
    ("Wagen", "", "Ölkanne\r\n\r\nnach einer Leerzeile\r\n"),
    ("Tender", "ohne Zeilenende am Schluss", ""),
]


def read(path):
    table = dbf.Table(path, codepage="cp437")
    table.open(dbf.READ_ONLY)
    memos = [n for n in table.field_names if table.field_info(n).field_type == ord("M")]
    out = [[record[n] for n in memos] for record in table]
    table.close()
    json.dump(out, sys.stdout, ensure_ascii=False)


def write(path):
    table = dbf.Table(path, "NAME C(10); TEXT M; NOTIZ M", dbf_type="db3", codepage="cp437")
    table.open(dbf.READ_WRITE)
    for row in WRITTEN:
        table.append(row)
    table.close()


if __name__ == "__main__":
    {"read": read, "write": write}[sys.argv[1]](sys.argv[2])
