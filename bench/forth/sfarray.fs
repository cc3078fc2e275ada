\ A walk over an array of 4-byte floats as scripts walk a dataset's points: each point's y
\ made from its x with SF@, float arithmetic and SF!, 100000 points, 60 passes; then the
\ points above zero counted.
\ Words: CREATE ALLOT SF@ SF! S>F F* F+ F- F/ F> DO LOOP I
100000 CONSTANT points
CREATE xy points 8 * ALLOT
: ramp ( -- )  points 0 DO  I S>F 0.001E0 F*  xy I 8 * + SF!  LOOP ;
: shape ( -- )
  points 0 DO
    xy I 8 * + SF@  FDUP FDUP F* 0.5E0 F* F-  1E0 F+  FDUP 3E0 F/ F+
    xy I 8 * + 4 + SF!
  LOOP ;
: positives ( -- n )  0  points 0 DO  xy I 8 * + 4 + SF@ 0E0 F> IF 1 + THEN  LOOP ;
: bench ( -- )  ramp  60 0 DO shape LOOP  positives . ;
bench CR
