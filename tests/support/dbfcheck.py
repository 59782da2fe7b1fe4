#!/usr/bin/python3
"""Reads a dBASE table with the independent dbfread library and prints, as
JSON, its field names and types and every record (deleted ones included,
marked), with memo texts. Used by the tests as an oracle for our files."""
import json
import sys

from dbfread import DBF


def main():
    table = DBF(sys.argv[1], encoding="cp437", load=True, char_decode_errors="strict",
                ignore_missing_memofile=False)
    out = {
        "fields": [[f.name, f.type, f.length, f.decimal_count] for f in table.fields],
        "records": [dict(r) for r in table.records],
        "deleted": [dict(r) for r in table.deleted],
    }
    json.dump(out, sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main()
