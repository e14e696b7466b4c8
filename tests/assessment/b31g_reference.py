#!/usr/bin/env python3
"""Exact expected values for assess_test.cpp.

Every rounding of the B31G assessment emulated with exact rationals:
X() rounds to the x87 extended format (64-bit significand), D() to a double
(53 bits), sqrt_r() is a correctly rounded square root. Constants are the
extended values of their decimal literals. Prints the hex-float results of
the defects used by the exact tests and the largest length whose A is 4.
"""
from fractions import Fraction as F
import math

def rnd(x, bits):
    x = F(x)
    if x == 0: return x
    s = -1 if x < 0 else 1
    a = abs(x)
    e = math.floor(math.log2(a.numerator) - math.log2(a.denominator))
    # adjust e so that 2^e <= a < 2^(e+1)
    while F(2)**e > a: e -= 1
    while F(2)**(e+1) <= a: e += 1
    scale = F(2)**(bits-1-e)
    m = a*scale
    fl = m.numerator // m.denominator
    rem = m - fl
    if rem > F(1,2) or (rem == F(1,2) and fl % 2 == 1): fl += 1
    return s*F(fl)/scale

X = lambda v: rnd(v, 64)   # extended
D = lambda v: rnd(v, 53)   # double

def sqrt_r(v, bits):
    v = F(v); assert v >= 0
    if v == 0: return v
    # find exact sqrt rounded to bits: use integer sqrt with big scaling
    k = 2*bits + 20
    e = 0
    # scale v by 4^e so that integer sqrt has enough bits
    n = v * F(4)**(k)
    lo = math.isqrt(n.numerator // n.denominator)
    # lo <= sqrt(n) < lo+1 ; sqrt(v) = sqrt(n)/2^k ; sticky
    exact = (lo*lo*n.denominator == n.numerator)
    approx = F(lo, 2**k)
    if not exact: approx += F(1, 2**(k+1))  # sticky bit, below rounding position
    return rnd(approx, bits)

def hexd(v):
    return float(v).hex()

c072 = X(F("0.72")); c10 = F(1); c0893 = X(F("0.893")); c11 = X(F("1.1"))
c23 = X(F("0.6666666666666666667")); c015 = X(F("0.15")); c112 = X(F("1.12"))
cl23 = X(F("0.66666666666")); cl733 = X(F("0.73333333333"))

def assess(Dm, t, smys, maop, L, d):
    Dm, t, smys, maop, L, d = map(lambda v: D(F(v)), (Dm, t, smys, maop, L, d))
    r = D(X(d/t))
    P = D(X(X(X(X(X(2*smys)*t)*c072)*c10)/Dm))
    sdt = sqrt_r(X(Dm*t), 64)
    A = D(X(X(c0893*L)/sdt))
    out = {'r': r, 'P': P, 'A': A}
    short = A <= 4
    out['short'] = short
    def R1():
        den = D(X(1 - X(X(c23*r)/sqrt_r(X(X(A*A)+1), 64))))
        return D(X(X(1 - X(c23*r))/den))
    def W():
        return D(X(X(c11*R1())*X(P/maop)))
    def Lstar(x):
        den2 = D(X(X(X(cl733*r)+x)-c11))
        z = D(X(X(X(cl23*x)*r)/den2))
        z2 = D(X(z*z))
        if z2 >= 1: return D(X(c112*sqrt_r(X(z2-1),64)))
        return D(X(-c112*sqrt_r(X(1-z2),64)))
    PL = X(X(c11*P)*X(1-r))
    def unred(sp, red):
        out['sp']=sp; out['red']=red
        if short: out['lstar']=Lstar(W())
        else: out['lred']=D(X(PL/maop))
    if r < D(F("0.1")): unred(maop, 1)
    elif r >= D(F("0.8")): unred(0,0)
    else:
        den = X(X(c11*r)-c015)
        out['den'] = den
        q = D(X(r/den)); s = D(sqrt_r(X(X(q*q)-1),64))
        lmax = D(X(sdt*X(c112*s)))
        out['lmax']=lmax
        if L <= lmax: unred(maop,1)
        else:
            if short:
                sp = D(X(X(c11*P)*R1())); red = D(X(sp/maop)); out['lstar']=Lstar(red)
            else:
                sp = D(PL); red = D(X(sp/maop)); out['lred']=red
            if sp > maop:
                sp = maop; red = F(1); out['lstar']=Lstar(W())
            out['sp']=sp; out['red']=red
    return out

def show(o):
    return {k:(v if isinstance(v,bool) else (hexd(v), float(v))) for k,v in o.items()}


if __name__ == "__main__":
    for c in [(508, 8, 360, 7.0, 150, 4), (508, 8, 360, 7.0, 600, 4),
              (508, 8, 360, 7.0, 146, 5), (508, 8, 360, 7.0, 150, 5),
              (508, 8, 360, 7.0, 150, 7), (508, 8, 360, 7.0, 150, 6.4),
              (508, 11, 360, 7.0, 150, 1.5), (508, 8, 360, 7.0, 600, 6.4),
              (508, 8, 360, 4.0, 600, 4), (508, 8, 360, 7.0, 40, 4),
              (508, 8, 360, 7.0, 150, 0.8)]:
        o = assess(*c)
        print(c, {k: (v if isinstance(v, bool) else hexd(v))
                  for k, v in o.items()})
    import struct
    bits = lambda x: struct.unpack("<q", struct.pack("<d", x))[0]
    flt = lambda b: struct.unpack("<d", struct.pack("<q", b))[0]
    lo, hi = bits(285.0), bits(286.0)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if assess(508, 8, 360, 7.0, flt(mid), 4)["A"] <= 4:
            lo = mid
        else:
            hi = mid
    print("largest length with A <= 4:", flt(lo).hex())
