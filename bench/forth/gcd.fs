\ Greatest common divisors by ?DUP WHILE TUCK MOD REPEAT, summed over all pairs of numbers
\ from 1 to 2000, nested loops with J.
\ Words: ?DUP WHILE TUCK MOD REPEAT DO LOOP I J +
: gcd ( a b -- g )  BEGIN ?DUP WHILE TUCK MOD REPEAT ;
: bench ( -- )  0
  2001 1 DO  2001 1 DO  J I gcd +  LOOP  LOOP . ;
bench CR
