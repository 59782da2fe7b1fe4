#!/usr/bin/python3
"""Writes the test table of the other dBASE programs with python3-dbf:
NAME C(12), PREIS N(9,2), ANZAHL N(5,0), DATUM D, OK L, TEXT M, with the
records of othertable.pl (the same table, written by Perl's XBase).

  othertable.py TABLE.DBF"""
import datetime
import sys

import dbf

table = dbf.Table(sys.argv[1], "NAME C(12); PREIS N(9,2); ANZAHL N(5,0); DATUM D; OK L; TEXT M",
                  dbf_type="db3", codepage="cp437")
table.open(dbf.READ_WRITE)
table.append(("Dampflok", 1234.5, 3, datetime.date(1999, 12, 24), True, "Kessel\r\nÜberhitzer und Dom\r\n"))
table.append(("Güterwagen", -0.25, -12, None, False, ""))
table.append(("Tender", 99.99, 0, datetime.date(2026, 2, 1), True, "gelöscht"))
table.append(("Straßenbahn", 0, 7, datetime.date(2026, 12, 22), None, "eine Zeile"))
dbf.delete(table[2])
table.close()
