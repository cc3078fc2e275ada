\ String scanning with COUNT: a text of 4000 letters and blanks ending in a zero byte, made
\ by a generator, scanned 3000 times with BEGIN COUNT ?DUP WHILE ... REPEAT for its words,
\ vowels and longest word; every 500th pass TYPEs the first word.
\ Words: CREATE ALLOT C! C@ COUNT TYPE ?DUP WHILE REPEAT IF ELSE THEN VARIABLE
4000 CONSTANT length
CREATE text length 1 + ALLOT
VARIABLE seed  VARIABLE nwords  VARIABLE vowels  VARIABLE longest  VARIABLE run
: random ( -- u )  seed @ 1103515245 * 12345 + 2147483647 AND  DUP seed !  65536 / ;
: letter ( -- c )  random 8 MOD 0= IF 32 ELSE random 26 MOD 97 + THEN ;
: make ( -- )  1 seed !  length 0 DO  letter text I + C!  LOOP  0 text length + C! ;
: vowel? ( c -- flag )
  DUP 97 = OVER 101 = OR OVER 105 = OR OVER 111 = OR SWAP 117 = OR ;
: scan-text ( -- )
  0 run !
  text BEGIN COUNT ?DUP WHILE
    DUP 32 = IF
      DROP run @ IF 1 nwords +!  run @ longest @ MAX longest ! THEN  0 run !
    ELSE
      vowel? IF 1 vowels +! THEN  1 run +!
    THEN
  REPEAT DROP
  run @ IF 1 nwords +! THEN ;
: first ( -- addr n )  text 0 BEGIN 2DUP + C@ 32 <> WHILE 1 + REPEAT ;
: bench ( -- )  make  0 nwords !  0 vowels !  0 longest !
  3000 0 DO  scan-text  I 500 MOD 0= IF first TYPE 1 SPACES THEN  LOOP
  nwords @ . vowels @ . longest @ . ;
bench CR
