#!/usr/bin/env python3
"""Writes the seed corpus: small synthetic fonts (a plain font with a simple, a composite and a
nested composite glyph, a collection of two members, a symbol-cmap font), made here from scratch."""
import os, struct

def table_checksum(b):
    b = b + b'\0' * (-len(b) % 4)
    return sum(struct.unpack('>%dI' % (len(b) // 4), b)) & 0xFFFFFFFF

def glyph_simple():
    # one contour, a triangle
    flags = bytes([1, 1, 1])
    xs = struct.pack('>hhh', 0, 500, -250)
    ys = struct.pack('>hhh', 0, 0, 700)
    return struct.pack('>hhhhh', 1, 0, 0, 500, 700) + struct.pack('>H', 2) + struct.pack('>H', 0) + flags + xs + ys

def glyph_composite(components):
    body = b''
    for i, g in enumerate(components):
        more = 0x20 if i + 1 < len(components) else 0
        body += struct.pack('>HHhh', 0x0001 | 0x0002 | more | 0x0008, g, 10 * i, 0) + struct.pack('>h', 0x4000)
    return struct.pack('>hhhhh', -1, 0, 0, 500, 700) + body

def cmap4(pairs, platform=3, encoding=1):
    segs = [(c, c, (g - c) & 0xFFFF) for c, g in pairs] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segs)
    ends = b''.join(struct.pack('>H', s[1]) for s in segs)
    starts = b''.join(struct.pack('>H', s[0]) for s in segs)
    deltas = b''.join(struct.pack('>H', s[2]) for s in segs)
    ranges = b'\0\0' * n
    sub = struct.pack('>HHHHHHH', 4, 16 + 8 * n, 0, 2 * n, 0, 0, 0) + ends + b'\0\0' + starts + deltas + ranges
    return struct.pack('>HHHHI', 0, 1, platform, encoding, 12) + sub

def name_table(full):
    s = full.encode('utf-16-be')
    return struct.pack('>HHH', 0, 1, 18) + struct.pack('>HHHHHH', 3, 1, 0x409, 4, len(s), 0) + s

def font(full, cmap):
    glyphs = [b'', glyph_simple(), glyph_composite([1, 1]), glyph_composite([2, 1])]
    glyphs = [g + b'\0' * (-len(g) % 4) for g in glyphs]
    loca, off = b'', 0
    for g in glyphs:
        loca += struct.pack('>I', off); off += len(g)
    loca += struct.pack('>I', off)
    n = len(glyphs)
    head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0, 0, 0, 500, 700, 0, 8, 2, 1, 0)
    maxp = struct.pack('>IHHHHHHHHHHHHHH', 0x10000, n, 8, 1, 8, 1, 2, 0, 0, 0, 0, 0, 0, 2, 2)
    hhea = struct.pack('>I', 0x10000) + struct.pack('>hhh', 800, -200, 0) + b'\0' * 24 + struct.pack('>H', n)
    hmtx = b''.join(struct.pack('>Hh', 500, 0) for _ in range(n))
    os2 = struct.pack('>H', 1) + b'\0' * 30 + bytes(range(2, 12)) + b'\0' * 44
    tables = {b'OS/2': os2, b'cmap': cmap, b'glyf': b''.join(glyphs), b'head': head, b'hhea': hhea,
              b'hmtx': hmtx, b'loca': loca, b'maxp': maxp, b'name': name_table(full)}
    return tables

def sfnt(tables, base):
    tags = sorted(tables)
    out, data = b'', b''
    offset = base + 12 + 16 * len(tags)
    for t in tags:
        b = tables[t]
        out += t + struct.pack('>III', table_checksum(b), offset + len(data), len(b))
        data += b + b'\0' * (-len(b) % 4)
    return struct.pack('>IHHHH', 0x10000, len(tags), 128, 3, len(tags) * 16 - 128) + out + data

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
plain = sfnt(font('Seed Sans', cmap4([(0x20, 0), (0x41, 1), (0x42, 2), (0x43, 3)])), 0)
symbol = sfnt(font('Seed Symbol', cmap4([(0xF041, 1), (0xF042, 3)], 3, 0)), 0)
first = font('Seed Serif', cmap4([(0x41, 1)]))
second = font('Seed Sans', cmap4([(0x41, 2)]))
a = sfnt(first, 20)
b = sfnt(second, 20 + len(a))
ttc = b'ttcf' + struct.pack('>III', 0x10000, 2, 20) + struct.pack('>I', 20 + len(a)) + a + b
for name, blob in (('plain.ttf', plain), ('symbol.ttf', symbol), ('collection.ttc', ttc)):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(blob)
