#!/usr/bin/env python3
"""Expected values for methods_test.cpp and json_result_test.cpp.

The three methods evaluated from the formulas of the issue in IEEE doubles
(Python floats), each expression in the order it is written, so every bit
can be compared. The allowable length and depth are found independently of
the program's search: a bisection over the integer bit patterns of positive
doubles (whose order is the order of the values) for the largest value that
passes while the next double fails. Doubles are written by Python's repr,
the shortest string that reads back (David Gay's algorithm), laid out as
nlohmann::json lays out numbers.

Run: python3 methods_reference.py            (prints the figures)
     python3 methods_reference.py --golden   (the JSON of
         tests/data/json_result_golden.json)
"""
import json
import math
import struct
import sys
from decimal import Decimal

PSI_PER_MPA = 1 / 0.006894757293168361  # 1 psi = 6894.757293168361 Pa


def bits(x):
    return struct.unpack('<q', struct.pack('<d', x))[0]


def from_bits(n):
    return struct.unpack('<d', struct.pack('<q', n))[0]


def largest_passing(passes, lo, hi):
    """passes(lo), not passes(hi): the largest x with passes(x) and not
    passes(next double above x), by bisection of the bit patterns."""
    assert passes(lo) and not passes(hi)
    a, b = bits(lo), bits(hi)
    while b - a > 1:
        m = (a + b) // 2
        if passes(from_bits(m)):
            a = m
        else:
            b = m
    return from_bits(a)


# --- the formulas -----------------------------------------------------------

def b31g(D, t, d, L, smys, smts):
    r = d / t
    S = 1.1 * smys
    A = 0.893 * L / math.sqrt(D * t)
    if A <= 4.0:
        M = math.sqrt(A * A + 1.0)
        pf = 2.0 * S * t / D * (1.0 - (2.0 / 3.0) * r) / (1.0 - (2.0 / 3.0) * r / M)
    else:
        M = None
        pf = 2.0 * S * t / D * (1.0 - r)
    return dict(r=r, S=S, shape=A, bulging=M, pf=pf, ps=0.72 * pf)


def modified(D, t, d, L, smys, smts):
    r = d / t
    S = smys + 69.0
    z = L * L / (D * t)
    if z <= 50.0:
        M = math.sqrt(1.0 + 0.6275 * z - 0.003375 * (z * z))
    else:
        M = 0.032 * z + 3.3
    pf = 2.0 * S * t / D * (1.0 - 0.85 * r) / (1.0 - 0.85 * r / M)
    return dict(r=r, S=S, shape=z, bulging=M, pf=pf, ps=0.72 * pf)


def dnv(D, t, d, L, smys, smts):
    r = d / t
    l = L / math.sqrt(D * t)
    Q = math.sqrt(1.0 + 0.31 * (l * l))
    pf = 2.0 * t * smts / (D - t) * (1.0 - r) / (1.0 - r / Q)
    return dict(r=r, S=smts, shape=l, bulging=Q, pf=pf, ps=(0.9 * 0.72) * pf)


METHODS = [('b31g', b31g), ('modified_b31g', modified), ('dnv_rp_f101', dnv)]


def applies(key, r):
    if key == 'b31g':
        return r < 0.8
    if key == 'modified_b31g':
        return r <= 0.8
    return r <= 0.85


def limit(key):
    return {'b31g': 0.8, 'modified_b31g': 0.8, 'dnv_rp_f101': 0.85}[key]


def depth_end(key, t):
    d = limit(key) * t
    while not applies(key, d / t):
        d = math.nextafter(d, 0.0)
    while applies(key, math.nextafter(d, t) / t):
        d = math.nextafter(d, t)
    return d


def assess(key, f, D, t, d, L, smys, smts, maop):
    """The JSON object of one method (keys in the file's order)."""
    out = dict(failure_pressure_mpa=None, safe_pressure_mpa=None, erf=None,
               applicable=False, note='', allowable_length_mm=None,
               allowable_length_unlimited=False, allowable_depth_mm=None)
    if key == 'dnv_rp_f101' and smts is None:
        out['note'] = 'nie obliczono: nieznane SMTS'
        return out
    if not d < t:
        out['note'] = 'nie obliczono: głębokość nie mniejsza niż grubość ścianki'
        return out
    terms = f(D, t, d, L, smys, smts)
    out['failure_pressure_mpa'] = terms['pf']
    out['safe_pressure_mpa'] = terms['ps']
    out['erf'] = maop / terms['ps']

    def ps(dd, LL):
        return f(D, t, dd, LL, smys, smts)['ps']

    def length_passes(LL):
        return ps(d, LL) >= maop
    end = math.sqrt(D * t) * 1e100
    if not length_passes(0.0):
        out['allowable_length_mm'] = 0.0
    elif length_passes(end):
        out['allowable_length_unlimited'] = True
    else:
        out['allowable_length_mm'] = largest_passing(length_passes, 0.0, end)

    def depth_passes(dd):
        return ps(dd, L) >= maop
    dend = depth_end(key, t)
    if not depth_passes(0.0):
        out['allowable_depth_mm'] = 0.0
    elif depth_passes(dend):
        out['allowable_depth_mm'] = dend
    else:
        out['allowable_depth_mm'] = largest_passing(depth_passes, 0.0, dend)

    r = terms['r']
    if not applies(key, r):
        out['note'] = {'b31g': 'nie stosuje się: d/t ≥ 0,8',
                       'modified_b31g': 'nie stosuje się: d/t > 0,8',
                       'dnv_rp_f101': 'nie stosuje się: d/t > 0,85'}[key]
    else:
        out['applicable'] = True
        if key == 'b31g' and r < 0.1:
            out['note'] = 'dopuszczalna bez obliczeń: d/t < 0,1'
    return out


def governing(methods):
    best = None
    for key, m in methods.items():
        eligible = m['applicable'] and not m['note'].startswith('dopuszczalna')
        if eligible and (best is None or
                         m['safe_pressure_mpa'] < methods[best]['safe_pressure_mpa']):
            best = key
    return best


# --- JSON layout --------------------------------------------------------------

def number(x):
    """nlohmann's layout of the shortest digits (point positions -3..15 plain,
    a whole number ending in .0, else d.ddde+XX)."""
    if isinstance(x, bool) or isinstance(x, int):
        return json.dumps(x)
    sign = '-' if math.copysign(1.0, x) < 0 else ''
    x = abs(x)
    if x == 0:
        return sign + '0.0'
    t = Decimal(repr(x)).as_tuple()
    digits = ''.join(map(str, t.digits)).rstrip('0') or '0'
    # value = 0.digits * 10^point
    point = len(t.digits) + t.exponent
    k = len(digits)
    if k <= point <= 15:
        s = digits + '0' * (point - k) + '.0'
    elif 0 < point <= 15:
        s = digits[:point] + '.' + digits[point:]
    elif -3 <= point <= 0:
        s = '0.' + '0' * (-point) + digits
    else:
        e = point - 1
        s = digits[0] + ('.' + digits[1:] if k > 1 else '') + 'e' + \
            ('-' if e < 0 else '+') + '%02d' % abs(e)
    return sign + s


LINE_LEVELS = 2  # members and elements this deep begin a line of their own


def dump(v, level=0):
    """The layout of JsonText: containers' members down to depth 2 on
    lines of their own, deeper ones inline as {"a": 1, "b": [2, 3]}."""
    if v is None:
        return 'null'
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, (int, float)):
        return number(v)
    if isinstance(v, str):
        return json.dumps(v, ensure_ascii=False)
    if isinstance(v, list):
        items = [dump(e, level + 1) for e in v]
        opening, closing = '[', ']'
    else:
        items = [json.dumps(k, ensure_ascii=False) + ': ' + dump(e, level + 1)
                 for k, e in v.items()]
        opening, closing = '{', '}'
    if not items:
        return opening + closing
    if level + 1 > LINE_LEVELS:
        return opening + ', '.join(items) + closing
    pad = '\n' + '  ' * (level + 1)
    return opening + pad + (',' + pad).join(items) + '\n' + '  ' * level + closing


# --- the figures --------------------------------------------------------------

def check_figures():
    D, t, d, L = 762.0, 9.525, 3.81, 203.2
    smys, smts = 358.53, 459.88
    print('b31g Pf psi', b31g(D, t, d, L, smys, smts)['pf'] * PSI_PER_MPA)
    # 10 000 psi in place of 69 MPa: SMYS + 69 = 62 000 psi.
    smys_mod = 62000 / PSI_PER_MPA - 69.0
    print('modified Pf psi', modified(D, t, d, L, smys_mod, smts)['pf'] * PSI_PER_MPA)
    n = dnv(D, t, d, L, smys, smts)
    print('dnv Pf psi', n['pf'] * PSI_PER_MPA, 'Q', n['bulging'])
    print('dnv 812.8', dnv(812.8, 19.1, 13.4, 203.2, 0, 530.9)['pf'])
    # The example of methods.h.
    for key, f in METHODS:
        print('header', key, assess(key, f, 508.0, 8.0, 4.0, 150.0, 360.0, 460.0, 7.0))
    # Modified B31G on both sides of z = 50 (D 500, t 10, L 500 -> z 50).
    for L in (500.0, math.nextafter(500.0, 1e9)):
        m = modified(500.0, 10.0, 5.0, L, 360.0, None)
        print('z', repr(m['shape']), 'M', repr(m['bulging']), 'Pf', repr(m['pf']))


def shape_class(L, W, t):
    """The dimension class by the table of the issue, on the sizes as the
    decimals written (repr), A = max(t, 10 mm); None where L or W is 0."""
    L, W, t = Decimal(repr(L)), Decimal(repr(W)), Decimal(repr(t))
    if L <= 0 or W <= 0:
        return None
    A = max(t, Decimal(10))
    classes = [
        ('general', W >= 3 * A and L >= 3 * A),
        ('pitting', A <= W < 6 * A and A <= L < 6 * A and
         Decimal('0.5') < L / W < 2),
        ('axial_grooving', A <= W < 3 * A and L / W >= 2),
        ('circumferential_grooving', L / W <= Decimal('0.5') and
         A <= L < 3 * A),
        ('pinhole', W < A and L < A),
        ('axial_slotting', W < A and L >= A),
        ('circumferential_slotting', W >= A and L < A),
    ]
    return next(name for name, holds in classes if holds)


def golden_job():
    """The job of json_result_test.cpp's golden test."""
    D, smys, maop, design = 508.0, 360.0, 7.0, 8.1
    smts = 460.0
    # Nr, position, side, clock, length, width, depth, wall, short, reduction,
    # LMax, LStar, LongReduction as stored; which of the last three exist
    # follows the assessment's cases (see the test).
    defects = [
        (3, 81.5, 'z', 3.5, 150.0, 40.0, 4.0, 8.0, True, 0.998, 53.5, 0.851, None),
        (5, 120.25, 'w', 11.0, 100.0, 20.0, 0.5, 8.0, True, 1.0, None, 2.5, None),
        (7, 200.0, 'z', 6.0, 600.0, 50.0, 7.0, 8.0, False, 0.0, None, None, 0.9),
        (9, 1234.567, 'w', 0.5, 50.0, 10.0, 1.0, 6.0, True, 1.0, 302.9, 0.125, None),
    ]
    # A text file: format "txt"; no source row, joint or vendor cluster.
    out = dict(file='próba.txt', diameter_mm=D, smys_mpa=smys, smts_mpa=smts,
               maop_mpa=maop, design_pressure_mpa=design, format='txt',
               defects=[])
    for (nr, pos, side, clock, L, w, d, t, short, red, lmax, lstar, lred) in defects:
        methods = {key: assess(key, f, D, t, d, L, smys, smts, maop)
                   for key, f in METHODS}
        out['defects'].append(dict(
            number=nr, position_m=pos, side=side, clock_h=clock, length_mm=L,
            width_mm=w, depth_mm=d, wall_mm=t, short=short, reduction=red,
            max_length_mm=lmax, l_star=lstar, long_reduction=lred,
            methods=methods, governing=governing(methods),
            source_row=None, joint=None, vendor_cluster=False,
            shape_class=shape_class(L, w, t), shape_class_vendor=None))
    return out


if __name__ == '__main__':
    if sys.argv[1:] == ['--golden']:
        print(dump(golden_job()))
    else:
        check_figures()
