#!/usr/bin/perl
# Writes writeexcel.xls and writeexcel_1904.xls with Perl's Spreadsheet::WriteExcel
# (libspreadsheet-writeexcel-perl, installed by hand): perl make_writeexcel.pl
use strict;
use warnings;
use utf8;
use Spreadsheet::WriteExcel;

for my $variant (['writeexcel.xls', 0], ['writeexcel_1904.xls', 1]) {
    my ($file, $use1904) = @$variant;
    my $book = Spreadsheet::WriteExcel->new($file) or die "cannot write $file";
    $book->set_1904() if $use1904;
    my $date = $book->add_format(num_format => 'dd.mm.yyyy hh:mm');
    my $sheet = $book->add_worksheet('Заказ');
    my $cyr = 'Съешь же ещё этих мягких французских булок, да выпей чаю. ';
    my $lat = 'The quick brown fox jumps over the lazy dog. ';
    for my $i (1 .. 200) {
        $sheet->write_number($i, 0, $i);
        $sheet->write_string($i, 1, ($i % 2 ? $cyr : $lat) x (1 + $i % 3) . $i);
        $sheet->write_string($i, 2, "Автор $i") unless $i % 7 == 0;
        $sheet->write_number($i, 3, $i * 1.25 + 0.1);
        $sheet->write_date_time($i, 4, sprintf('20%02d-%02d-%02dT%02d:30:00', $i % 30, 1 + $i % 12, 1 + $i % 28, $i % 24), $date);
        $sheet->write_formula($i, 5, qq{=B@{[$i + 1]}&"-"&A@{[$i + 1]}}) if $i % 5;
    }
    $sheet->write_string(0, 0, 'Номер');
    $sheet->write_string(201, 0, 'Длинный ' . $cyr x 90);
    $sheet->write_string(202, 0, 'Long ' . $lat x 200);
    $sheet->write_string(203, 0, 'Mixed ' . $lat x 60 . $cyr x 60);
    $sheet->write_number(204, 0, -12345.678);
    $sheet->write_number(204, 1, 1e300);
    $sheet->write_string(205, 0, "строка 1\nстрока 2");
    $sheet->write_blank(206, 1, $date);
    $book->add_worksheet('Second')->write_number(1, 0, 42);
    $book->close();
}
