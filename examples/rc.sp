* Simple RC low-pass filter
.model  dmod   d(is=1e-14)
V1 in 0   PULSE(0 1 0 1n 1n 5n 10n)
R1 in  out 1k ; series resistor
C12  out 0   10p
D1 out   0 dmod
.tran 1n   100n
.end
