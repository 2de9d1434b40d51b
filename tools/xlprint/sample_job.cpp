/*
 * Holds a complete two-page print job as one string constant and hands out a reference to it;
 * nothing is parsed or drawn here. The first page covers text, pens and brushes, the second
 * images, shading, clipping and driver queries.
 */
#include "tools/xlprint/sample_job.h"

// Everything between the raw string's delimiters is job text, the # lines included, and no C++
// escape is processed there. The literal ends at the first closing parenthesis directly followed
// by a double quote, so a quoted text ending in a parenthesis would cut the job short. New shapes
// must keep to the page bounds: the slanted image spans x 4700 to 5500, and even 300 more dots for
// its skew reach only 5800, under 6200. The clip has to be reset before the line at y 4400, since
// both clip rectangles end at y 4000 and would hide it.
const std::string& SampleJobText() {
  // Dots of 1/600 inch; the pages are Letter or A4, so everything stays within 4800 x 6000 dots
  // on the first, portrait page and within 6200 x 4700 on the second, landscape one.
  static const std::string kText = R"(# The built-in sample job of xlprint.
document "xlprint sample"

page
# Text in resident fonts and in TrueType fonts.
text 600,700 font=device:Courier size=14 "Courier, resident in the printer"
text 600,900 font=device:Univers size=14 "Univers, resident in the printer"
text 600,1100 font="Liberation Sans" size=14 "Liberation Sans, a TrueType font"
text 600,1300 font="Liberation Serif" size=14 bold=yes color=#0000C0 "Liberation Serif bold, in blue"
text 600,1500 font="DejaVu Sans Mono" size=10 italic=yes "DejaVu Sans Mono italic, 10 points"
# Pens: a hairline, wide lines of each style, joins and caps.
line 600,1800 4200,1800
line 600,1950 4200,1950 pen=6 color=#C00000
line 600,2100 4200,2100 pen=6 style=dash
line 600,2250 4200,2250 pen=6 style=dot
line 600,2400 4200,2400 pen=6 style=dashdot color=#008000
line 600,2700 1200,2550 1800,2850 2400,2550 pen=30 join=miter cap=butt
line 2700,2700 3300,2550 3900,2850 pen=30 join=round cap=round color=#808080
line 600,3000 4200,3000 pen=40 cap=butt stroke=hatch:diagcross:#0000C0
# Brushes: solid, every hatch, patterns.
rect 600,3100 1400,3700 fill=solid:#FFC000
rect 1600,3100 2400,3700 pen=4 fill=hatch:horizontal:black
rect 2600,3100 3400,3700 pen=4 fill=hatch:vertical:#0000FF
rect 3600,3100 4400,3700 pen=4 fill=hatch:cross:#C00000
rect 600,3900 1400,4500 pen=4 fill=hatch:fdiagonal:black
rect 1600,3900 2400,4500 pen=4 fill=hatch:bdiagonal:black
rect 2600,3900 3400,4500 pen=4 fill=hatch:diagcross:#008000
rect 3600,3900 4400,4500 pen=4 fill=pattern:checker:black
polygon 700,4700 1300,4700 1500,5300 1000,5600 500,5300 pen=4 fill=pattern:bricks:#800000
polygon 1800,4700 2400,5600 1600,5000 2600,5000 1800,5600 fill=solid:#00A0A0 rule=winding
bezier 2900,5600 3100,4500 3900,4500 4100,5600 pen=8 color=#800080
bezier 2900,5600 3300,5000 3700,5000 4100,5600 fill=pattern:dots:black

page orientation=landscape
text 600,700 font="Liberation Sans" size=18 bold=yes "Page 2, landscape: images and clipping"
# A colour image, stretched, at one device pixel a pixel (600 dpi), blended and colour-keyed.
image file=builtin:gradient 600,1000 size=2400x1600
image file=builtin:gradient 3300,1000 size=96x64
image file=builtin:gradient 3300,1500 size=600x400 alpha=128
image file=builtin:gradient 3300,2000 size=600x400 transparent=#0000FF
# Shading from one colour to another, across and down.
gradient 600,2700 2400,2900 from=#FFFFFF to=#0040C0
gradient 2600,2700 4200,2900 from=#FFC000 to=#C00000 direction=vertical
# Drawing through a clip: only the parts inside the two rectangles show.
clip rect=600,3000,2400,4000 rect=2800,3000,4200,4000
rect 500,2900 4300,4100 pen=4 fill=hatch:diagcross:#C00000
text 700,3600 font="Liberation Serif" size=36 "Clipped text across both windows"
clip none
line 600,4400 4200,4400 pen=2
# The same image through a raster operation with a brush, copied pixel for pixel, and slanted.
image file=builtin:gradient 4700,1000 size=800x500 rop=8888 color=#000000
image file=builtin:gradient 4700,1700 blt=copy
image file=builtin:gradient 4700,2200 size=800x500 skew=300
# An application asking whether the driver knows its job-information escape and a font escape.
escape query=0x3001
escape query=0x201
text 600,4600 font=device:Courier size=10 "End of the sample job."
)";
  // A function-local static, built on the first call and kept until the program ends, so callers
  // may hold on to the reference; later calls return the same object.
  return kText;
}
