\ A script that drives the window: it opens a data file, makes a derived dataset point by
\ point, applies a formula, zooms and saves what it shows. Run it where sine.dat lies:
\   torven analysis.4th                          (the window)
\   torven --export cos2x.png analysis.4th       (batch: the plot as a picture)

" sine.dat" COUNT OPEN
ACTIVE CONSTANT SINE
SINE DATASET NIP NIP CONSTANT N

\ The address of point I of dataset D: its x, and its y 4 bytes on.
: Point ( i d -- addr ) DATASET DROP ROT * 4 * + ;

\ SQUARED: y = (sin x)^2, made point by point.
N NEW-DATASET SQUARED CONSTANT SQ
: FILL ( -- )
  N 0 DO
    I SINE Point SF@             I SQ Point SF!
    I SINE Point 4 + SF@ FDUP F* I SQ Point 4 + SF!
  LOOP ;
FILL SQ EXTREMA! SQ PLOT

\ cos 2x = 1 - 2 (sin x)^2, as a formula on the active dataset.
." formula: " " Y=1-2*Y" COUNT EXPR . CR

\ The first half period, and the points in view saved ("yes" answers the question whether
\ to save only the visible part).
0E0 -1.1E0 1.6E0 1.1E0 VIEW!
" yes" COUNT ANSWER " cos2x.dat" COUNT SAVE
." saved " SQ NAME TYPE ."  as cos2x.dat" CR
