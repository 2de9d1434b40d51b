#!/usr/bin/env python3
"""Writes the seed corpus: a few resident fonts' PFMs cut from the generated metric resources
(a fixed-pitch face, proportional faces, a symbol-style face)."""
import os, re, sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '..', '..', 'resources', 'fontmetrics', 'pfm_resources.cpp')
FONTS = {1: 'fixed_pitch.pfm', 5: 'proportional.pfm', 30: 'italic.pfm', 50: 'barcode.pfm'}

text = open(SOURCE).read()
for number, name in FONTS.items():
    m = re.search(r'const BYTE kPfm%d\[\d+\] = \{([^}]*)\};' % number, text)
    if m is None:
        sys.exit('font %d not found in %s' % (number, SOURCE))
    data = bytes(int(v) for v in m.group(1).replace('\n', ' ').split(',') if v.strip())
    with open(os.path.join(HERE, 'corpus', name), 'wb') as f:
        f.write(data)
