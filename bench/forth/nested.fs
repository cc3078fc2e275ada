\ Nested counted loops with J: a 3000 x 3000 table of (I*J XOR I+J) AND 255, summed row by
\ row modulo 1000003, twice.
\ Words: DO LOOP I J * + XOR AND MOD
: grid-sum ( -- sum )  0
  3000 0 DO
    3000 0 DO  I J * I J + XOR 255 AND +  LOOP
    1000003 MOD
  LOOP ;
: bench ( -- )  grid-sum grid-sum + . ;
bench CR
