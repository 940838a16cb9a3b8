* RC low-pass filter driven by a pulse source, with a diode clamp and a buffer stage
.param  rval=1k   cval=10p
.model  dmod   d(is=1e-14  n=1.05)

.subckt buffer  in out
  E1 out 0 in 0   1
     Rout out  0   1meg ; keeps the output from floating
.ends   buffer

V1 in 0   PULSE(0 1 0 1n 1n 5n 10n)
R1 in  mid {rval} ; series resistor
C12  mid 0   {cval}
D1 mid   0 dmod
X1   mid out
+    buffer

.tran 1n   100n
.print   tran v(mid) v(out)
.end
