\ A first Forth script: words, a loop, floats and a table of squares.
: SQUARE ( n -- n*n ) DUP * ;
: TABLE ( n -- ) 1+ 1 DO I . I SQUARE . CR LOOP ;
." Squares:" CR
5 TABLE
2E0 FSQRT F. CR
