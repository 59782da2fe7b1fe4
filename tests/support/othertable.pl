#!/usr/bin/perl
# Writes the test table of the other dBASE programs with Perl's XBase:
# NAME C(12), PREIS N(9,2), ANZAHL N(5,0), DATUM D, OK L, TEXT M, with the
# records of othertable.py (the same table, written by python3-dbf).
#
#   othertable.pl NAME    (XBase writes NAME.dbf and NAME.dbt)
use strict;
use warnings;
use utf8;
use Encode qw(encode);
use XBase;

my $table = XBase->create(
    name           => $ARGV[0],  # XBase adds ".dbf" and ".dbt"
    version        => 3,
    field_names    => [qw(NAME PREIS ANZAHL DATUM OK TEXT)],
    field_types    => [qw(C N N D L M)],
    field_lengths  => [12, 9, 5, 8, 1, 10],
    field_decimals => [0, 2, 0, 0, 0, 0],
) or die XBase->errstr;
my @records = (
    ["Dampflok", 1234.5, 3, "19991224", 1, "Kessel\r\nÜberhitzer und Dom\r\n"],
    ["Güterwagen", -0.25, -12, undef, 0, undef],
    ["Tender", 99.99, 0, "20260201", 1, "gelöscht"],
    ["Straßenbahn", 0, 7, "20261222", undef, "eine Zeile"],
);
for my $n (0 .. $#records) {
    my @values = map { defined $_ ? encode("cp437", $_) : undef } @{ $records[$n] };
    $table->set_record($n, @values) or die $table->errstr;
}
$table->delete_record(2) or die $table->errstr;
$table->close;
