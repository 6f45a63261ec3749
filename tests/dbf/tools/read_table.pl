#!/usr/bin/perl
# Prints a table as Perl XBase reads it, in the format of read_table.py.
# Usage: read_table.pl TABLE OUTPUT
use strict;
use warnings;
use XBase;

my $table = XBase->new($ARGV[0]) or die XBase->errstr;
my @types = $table->field_types;
open(my $out, '>', $ARGV[1]) or die "$ARGV[1]: $!";
print $out "count ", $table->last_record + 1, "\n";
my @lines;
for my $i (0 .. $table->last_record) {
    my ($deleted, @values) = $table->get_record($i);
    my @out = ($deleted ? "T" : "F");
    for my $k (0 .. $#values) {
        my ($v, $t) = ($values[$k], $types[$k]);
        if (!defined $v) { push @out, $t =~ /^[MGBP]$/ ? "x" : "-"; }
        elsif ($t eq 'L') { push @out, $v ? "T" : "F"; }
        elsif ($t =~ /^[NFIY]$/) { push @out, sprintf("n%.6f", $v); }
        elsif ($t eq 'D') { push @out, "d$v"; }
        else {
            $v =~ s/[ \0]+$// if $t eq 'C';
            push @out, "x" . unpack("H*", $v);
        }
    }
    push @lines, join("|", @out);
}
print $out "$_\n" for sort @lines;
close $out;
