#!/usr/bin/perl
# The table benchmark's work done with Perl XBase: a dBASE IV table with its memo file.
# Usage: table_bench_peer.pl write|read TABLE COUNT; each prints the seconds its loop took.
use strict;
use warnings;
use Time::HiRes qw(time);
use XBase;

my ($mode, $path, $count) = @ARGV;
my $memo = join '', map { chr(($_ * 7) % 256) } 0 .. 989;
if ($mode eq 'write') {
    my $start = time;
    my $table = XBase->create(
        name => $path, version => 0x8B,
        field_names => [qw(NAME AGE SEX EYE DIAGN MDATE MTIME FLG1 FLG2 FON POINT PAMPL AMPL SOUND DELAY RES)],
        field_types => [qw(C C L L C C C L L N N N N L N M)],
        field_lengths => [50, 30, 1, 1, 250, 10, 8, 1, 1, 2, 1, 2, 2, 1, 2, 10],
        field_decimals => [(0) x 16]) or die XBase->errstr;
    for my $i (0 .. $count - 1) {
        $table->set_record($i, "Patient $i", '42', 1, 0, 'diagnosis', '2026.03.15', '10:20:30',
                           0, 0, 5, 1, 3, 7, 1, 0, $memo) or die $table->errstr;
    }
    $table->close;
    printf "%.6f\n", time - $start;
} else {
    # The loop alone is timed, every field decoded; the seconds are the last line printed.
    my $start = time;
    my $table = XBase->new($path) or die XBase->errstr;
    my $total = 0;
    for my $i (0 .. $table->last_record) {
        my @values = $table->get_record($i);
        $total += length $values[-1];
    }
    printf "%.6f\n", time - $start;
    die "short read" unless $total == 990 * $count;
}
