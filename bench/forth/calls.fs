\ Deep call chains: twelve words, each calling the one below it twice around a little
\ arithmetic, the top called 10000 times (about 41 million calls and returns).
\ Words: : ; 1+ 2* AND XOR DUP + DO LOOP
: c0 ( n -- n' )  1+ 1023 AND ;
: c1 c0 c0 ;      : c2 c1 2* c1 ;   : c3 c2 c2 ;      : c4 c3 1+ c3 ;
: c5 c4 c4 ;      : c6 c5 3 XOR c5 ; : c7 c6 c6 ;     : c8 c7 DUP + c7 ;
: c9 c8 c8 ;      : c10 c9 5 + c9 ; : c11 c10 c10 ;   : c12 c11 1+ c11 ;
: bench ( -- )  0  10000 0 DO  I c12 +  LOOP . ;
bench CR
