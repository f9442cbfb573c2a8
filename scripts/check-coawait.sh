#!/usr/bin/env bash
# Fails on a statement that awaits and holds a conditional expression
# (`c ? a : b`) anywhere in it: before the `co_await`, in its operand or in
# what uses its result, across as many lines as the statement takes.
#
#   scripts/check-coawait.sh [root]
#
# GCC 12 destroys a class-type temporary made by such a conditional twice
# when the statement suspends (a string, a list or an optional freed while
# still in use). Make the value a local in a statement of its own first:
#
#   QString title = showTitle ? traffic.trayTitle() : QString();
#   co_await tray.setTitle(std::move(title));
#
# The check cannot see types, so it asks for the local for plain values too.
# A lambda body inside the statement is code of its own and is not looked at;
# neither are comments and literals.
set -u
root=${1:-.}
cd "$root" || exit 2

files=$(find app platform packages host external tests bench -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
[[ -n "$files" ]] || { echo "co_await: no sources under $root"; exit 2; }

# shellcheck disable=SC2086
perl -e '
use strict;
use warnings;

my $status = 0;
for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!\n";
    my $src = do { local $/; <$fh> };
    close $fh;
    next unless $src =~ /\bco_await\b/;

    # Comments and literals become blanks; newlines stay for line numbers.
    # A quote between two digits is a digit separator.
    $src =~ s{ //[^\n]* | /\*.*?\*/ | R"([^(\s]*)\(.*?\)\1" | "(?:\\.|[^"\\\n])*"
             | (?<![0-9A-Fa-f])\x27(?:\\.|[^\x27\\\n])*\x27 }
             { (my $s = $&) =~ s/[^\n]/ /g; $s }gsex;

    my $n = length $src;
    my (%match, @stack);
    for my $i (0 .. $n - 1) {
        my $c = substr($src, $i, 1);
        if ($c =~ /[(\[{]/) {
            push @stack, $i;
        } elsif ($c =~ /[)\]}]/ && @stack) {
            my $open = pop @stack;
            $match{$open} = $i;
            $match{$i} = $open;
        }
    }

    # A brace pair with a statement in it is a block (a body), not an
    # initialiser that belongs to the expression around it.
    my %isBlock;
    my $block = sub {
        my $open = shift;
        return $isBlock{$open} if exists $isBlock{$open};
        my $close = $match{$open} // $n;
        my $i = $open + 1;
        my $found = 0;
        while ($i < $close) {
            my $c = substr($src, $i, 1);
            if ($c =~ /[(\[{]/ && exists $match{$i}) { $i = $match{$i} + 1; next; }
            if ($c eq ";") { $found = 1; last; }
            $i++;
        }
        return $isBlock{$open} = $found;
    };
    # The text just before a position, enough to see a keyword.
    my $before = sub {
        my $at = shift;
        my $from = $at > 40 ? $at - 40 : 0;
        return " " . substr($src, $from, $at - $from);
    };
    my $controlBefore = sub {
        return $before->(shift) =~ /\b(?:if|while|for|switch)\s*(?:constexpr\s*)?$/;
    };

    my %seen;
    while ($src =~ /\bco_await\b/g) {
        my $at = $-[0];

        # Back to where the statement starts.
        my $start = 0;
        my $i = $at - 1;
        while ($i >= 0) {
            my $c = substr($src, $i, 1);
            if ($c eq ";") { $start = $i + 1; last; }
            if ($c =~ /[)\]]/ && exists $match{$i}) {
                my $open = $match{$i};
                if ($c eq ")" && $controlBefore->($open)) { $start = $i + 1; last; }
                $i = $open - 1;
                next;
            }
            if ($c eq "}" && exists $match{$i}) {
                if ($block->($match{$i})) { $start = $i + 1; last; }
                $i = $match{$i} - 1;
                next;
            }
            if ($c eq "{" && $block->($i)) { $start = $i + 1; last; }
            if ($c eq "(" && $controlBefore->($i)) { $start = $i + 1; last; }
            if ($c =~ /[eo]/ && $before->($i + 1) =~ /\b(?:else|do)$/) { $start = $i + 1; last; }
            $i--;
        }
        next if $seen{$start}++;

        # Forward to its end, looking for a conditional on the way.
        my ($depth, $question, $hit) = (0, 0, 0);
        $i = $start;
        while ($i < $n) {
            my $c = substr($src, $i, 1);
            if ($c eq "{" && $block->($i) && exists $match{$i}) { $i = $match{$i} + 1; next; }
            if ($c =~ /[(\[{]/) { $depth++; }
            elsif ($c =~ /[)\]}]/) { last if $depth == 0; $depth--; }
            elsif ($c eq ";" && $depth == 0) { last; }
            elsif ($c eq "?") { $question = 1; }
            elsif ($c eq ":" && $question) {
                if (substr($src, $i + 1, 1) eq ":") { $i += 2; next; }
                if (substr($src, $i - 1, 1) ne ":") { $hit = 1; last; }
            }
            $i++;
        }
        if ($hit) {
            my $line = 1 + (substr($src, 0, $at) =~ tr/\n//);
            print "$file:$line: a conditional in a statement that awaits; make the value a local first\n";
            $status = 1;
        }
    }
}
exit $status;
' $files
status=$?
if (( status == 0 )); then
  echo "co_await: no statement that awaits holds a conditional"
fi
exit $status
