\ 16-bit arrays with W@ W!: a 300 x 300 grid where every cell becomes the sum of the cell
\ above it and the cell to its left plus one, modulo 32749 (values stay below 2^15), 80 passes.
\ Words: CREATE ALLOT W@ W! * + MOD DO LOOP I J
300 CONSTANT n
CREATE grid n n * 2 * ALLOT
: at ( row col -- addr )  SWAP n * + 2 * grid SWAP + ;
: clear ( -- )  n n * 0 DO  I 7 * 100 MOD  grid I 2 * + W!  LOOP ;
: pass ( -- )
  n 1 DO
    n 1 DO
      J 1 - I at W@  J I 1 - at W@ + 1 +  32749 MOD  J I at W!
    LOOP
  LOOP ;
: checksum ( -- sum )  0  n n * 0 DO  grid I 2 * + W@ + 65535 AND  LOOP ;
: bench ( -- )  clear  80 0 DO pass LOOP  checksum . ;
bench CR
