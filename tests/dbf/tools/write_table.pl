#!/usr/bin/perl
# Writes the tables that the engine must read, with Perl XBase, code page 866.
# Usage: write_table.pl db4|fox TABLE
use strict;
use warnings;
use Encode qw(encode decode_utf8);
use XBase;

my ($kind, $path) = @ARGV;
my $version = $kind eq 'db4' ? 0x8B : 0xF5;
my %options = (
    name => $path, version => $version,
    field_names => ['NAME', 'AGE', 'RES'], field_types => ['C', 'N', 'M'],
    field_lengths => [30, 4, 10], field_decimals => [0, 0, 0],
);
$options{memofile} = ($path =~ s/\.dbf$/.fpt/ir) if $kind eq 'fox';
my $table = XBase->create(%options) or die XBase->errstr;
my $name = encode('cp866', decode_utf8('Кузнецов'));
$table->set_record(0, $name, 33, "a\x00b\x1ac\x1fd" . ('z' x 600)) or die $table->errstr;
$table->set_record(1, 'Brown', -7, encode('cp866', decode_utf8('короткая'))) or die $table->errstr;
$table->set_record(2, 'Nomemo', 0, '') or die $table->errstr;
$table->close;
