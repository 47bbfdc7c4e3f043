this line comes before the start of the tape
%
(POCKET CORNER)
n10 g90 g17 g0 x0 y0 z5
N20 T2 S1200 M3
N30 G1 Z-1 F300
N40 X40.
N50 G3 X50 Y10 I0 J10
R1=25
N60 G1 YR1 &
Z-2
N70 G91 X-10 Y-10
N80 G90 G0 Z50 M5
M30
this line comes after its end
