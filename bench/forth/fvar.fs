\ Floats in variables: the integral of 1/(1+x*x) from 0 to 1 by the midpoint rule, with
\ x, the step and the sum in FVARIABLEs, in BEGIN F< WHILE REPEAT; 40 passes of 250000 steps.
\ Words: FVARIABLE F@ F! F+ F* F/ F< F> S>F VARIABLE +!
\ Prints the passes whose sum lies above 0.785 and the steps taken: "40 10000000 ".
FVARIABLE x  FVARIABLE dx  FVARIABLE sum
VARIABLE steps  VARIABLE above
: integrate ( n -- )
  S>F 1E0 FSWAP F/ dx F!
  dx F@ 0.5E0 F* x F!  0E0 sum F!
  BEGIN x F@ 1E0 F< WHILE
    1E0  x F@ FDUP F* 1E0 F+  F/  dx F@ F*  sum F@ F+ sum F!
    x F@ dx F@ F+ x F!
    1 steps +!
  REPEAT
  sum F@ 0.785E0 F> IF 1 above +! THEN ;
: bench ( -- )  0 steps !  0 above !
  40 0 DO  250000 integrate  LOOP
  above @ .  steps @ . ;
bench CR
