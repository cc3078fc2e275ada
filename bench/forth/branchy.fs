\ BEGIN ... UNTIL with branches: a linear congruential generator in a variable, each number
\ sorted into one of five counters by nested IF ELSE THEN, until 6 million numbers are drawn.
\ Words: BEGIN UNTIL IF ELSE THEN VARIABLE @ ! +! * + AND < > = MOD
VARIABLE seed  VARIABLE drawn
VARIABLE small  VARIABLE large  VARIABLE even  VARIABLE sevens  VARIABLE rest
: draw ( -- u )  seed @ 1103515245 * 12345 + 2147483647 AND  DUP seed ! ;
: sort ( u -- )
  DUP 100000000 < IF DROP 1 small +! ELSE
    DUP 2000000000 > IF DROP 1 large +! ELSE
      DUP 1 AND 0= IF DROP 1 even +! ELSE
        7 MOD 0= IF 1 sevens +! ELSE 1 rest +! THEN
      THEN
    THEN
  THEN ;
: bench ( -- )
  42 seed !  0 drawn !  0 small !  0 large !  0 even !  0 sevens !  0 rest !
  BEGIN  draw sort  drawn @ 1 + DUP drawn !  6000000 = UNTIL
  small @ .  large @ .  even @ .  sevens @ .  rest @ . ;
bench CR
