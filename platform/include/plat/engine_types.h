// Scalar types, geometry and constants of the graphics engine as drivers see it.
//
// Fixed-point coordinates are 28.4 (FIX); floats are single precision. Every structure here is
// an in-memory record sized by sizeof on this build.
#pragma once

#include "plat/basetypes.h"
#include "plat/fileio.h"

using FLOATL = FLOAT;
using FWORD = SHORT;
using UFWORD = USHORT;
using HGLYPH = ULONG;
using COLOR16 = USHORT;
using LDECI4 = LONG;
using PTRDIFF = LONG;
using ROP3 = ULONG;
using COLORREF = DWORD;
using VOID = void;

// All bits set marks a missing glyph handle, because 0 can be a real one; test against this name,
// not against zero.
inline constexpr HGLYPH HGLYPH_INVALID = 0xFFFFFFFFu;
// Failure value of services that return a ULONG. It has the same type and bits as HGLYPH_INVALID,
// so the compiler won't notice if the two are mixed up. As an unsigned number it is larger than
// any count, so compare for equality before using the result as a size or loop limit.
inline constexpr ULONG DDI_ERROR = 0xFFFFFFFFu;


// Point with 4 fraction bits per coordinate, so 16 units make one pixel: x = 40 is 2.5 pixels, and
// pixel 3 is stored as 48. An arithmetic right shift by 4 rounds down while division by 16 rounds
// toward zero, so -8 (half a pixel left of the origin) gives -1 with the shift but 0 with the
// division.
struct POINTFIX {
  FIX x;
  FIX y;
};
// Rectangle in the same 1/16 pixel units as POINTFIX. It can't be copied into a RECTL member by
// member without scaling: an edge at pixel 10 is 160 here.
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
// Point in floating point, for coordinates that must keep fractions finer than the 1/16 pixel
// steps of POINTFIX.
struct POINTE {
  FLOATL x;
  FLOATL y;
};
// Glyph advances: 64-bit values whose high halves hold 28.4 coordinates.
struct POINTQF {
  // An advance of 10.5 pixels has 168 in u.HighPart (10.5 * 16). Sum advances through QuadPart, so
  // that carries from the low half reach the high half, and take u.HighPart only at the end;
  // adding high halves alone drops the fractions and lets long strings drift.
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};

// One 32-bit slot read either as a float or as an integer, with nothing in it to tell which. In
// LINEATTRS the LA_GEOMETRIC flag decides: set means e, clear means l. Reading the wrong member
// reinterprets the bits instead of converting them: a width of 1.0 stored in e reads as 1065353216
// in l.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};

// Engine floating-point value: a plain float on this platform.
using FLOATOBJ = FLOAT;
// The helpers from here on work in place: the first operand is also the destination, and the old
// value is lost. Going through them instead of using operators keeps driver code independent of
// how FLOATOBJ is represented.
inline void FLOATOBJ_SetFloat(FLOATOBJ* pf, FLOATL f) { *pf = f; }
// A float holds 24 significant bits, so integers beyond 16777216 may be rounded: 16777217 is
// stored as 16777216.
inline void FLOATOBJ_SetLong(FLOATOBJ* pf, LONG l) { *pf = static_cast<FLOAT>(l); }
// The cast drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2. The value must lie
// within the range of LONG, since the language leaves the result of an out-of-range conversion
// undefined. Callers that want rounding must add their own bias first.
inline LONG FLOATOBJ_GetLong(const FLOATOBJ* pf) { return static_cast<LONG>(*pf); }
inline FLOATL FLOATOBJ_GetFloat(const FLOATOBJ* pf) { return *pf; }
// Both pointers may name the same object: the right side is read before the store, so adding a
// value to itself doubles it.
inline void FLOATOBJ_Add(FLOATOBJ* pf, const FLOATOBJ* pf1) { *pf += *pf1; }
inline void FLOATOBJ_Sub(FLOATOBJ* pf, const FLOATOBJ* pf1) { *pf -= *pf1; }
inline void FLOATOBJ_Mul(FLOATOBJ* pf, const FLOATOBJ* pf1) { *pf *= *pf1; }
// The divisor isn't tested. With IEEE floats a zero divisor gives an infinity, or NaN for 0/0, and
// that result then spreads through later arithmetic, so callers check for zero where it can occur.
inline void FLOATOBJ_Div(FLOATOBJ* pf, const FLOATOBJ* pf1) { *pf /= *pf1; }
inline void FLOATOBJ_MulFloat(FLOATOBJ* pf, FLOATL f) { *pf *= f; }
// The integer is converted to float before the multiplication, so the rounding of large values
// described at FLOATOBJ_SetLong applies to the factor as well.
inline void FLOATOBJ_MulLong(FLOATOBJ* pf, LONG l) { *pf *= static_cast<FLOAT>(l); }
inline void FLOATOBJ_Neg(FLOATOBJ* pf) { *pf = -*pf; }
// Exact comparison without a tolerance: values that reached the same number by different
// calculations may differ in the last bit. NaN compares unequal even to itself, while 0 and -0
// compare equal.
inline BOOL FLOATOBJ_Equal(const FLOATOBJ* a, const FLOATOBJ* b) { return *a == *b; }
// Less-than and greater-than are both false for equal values and for NaN, so neither is the
// negation of the other.
inline BOOL FLOATOBJ_LessThan(const FLOATOBJ* a, const FLOATOBJ* b) { return *a < *b; }
inline BOOL FLOATOBJ_GreaterThan(const FLOATOBJ* a, const FLOATOBJ* b) { return *a > *b; }

// Bitmap formats and creation flags.
inline constexpr ULONG BMF_1BPP = 1;
// These are format codes, not depths: 8 bits per pixel is code 3 and 32 bits is code 6. A stride
// calculation must map the code to a depth first.
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
// From here on the formats are compressed, so scan lines have no fixed byte length and a row can't
// be reached by multiplying its index by a stride.
inline constexpr ULONG BMF_4RLE = 7;
inline constexpr ULONG BMF_8RLE = 8;
inline constexpr ULONG BMF_JPEG = 9;
inline constexpr ULONG BMF_PNG = 10;
// Flags to be combined with OR, in a number space separate from the format codes: BMF_TOPDOWN and
// BMF_1BPP are both 1. SURFOBJ keeps them apart as fjBitmap and iBitmapFormat.
inline constexpr FLONG BMF_TOPDOWN = 0x0001;
inline constexpr FLONG BMF_NOZEROINIT = 0x0002;
inline constexpr FLONG BMF_DONTCACHE = 0x0004;
inline constexpr FLONG BMF_USERMEM = 0x0008;
inline constexpr FLONG BMF_KMSECTION = 0x0010;
inline constexpr FLONG BMF_NOTSYSMEM = 0x0020;
inline constexpr FLONG BMF_WINDOW_BLT = 0x0040;

// Surface types.
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
// The value 2 is skipped, so the surface types can't index a three-entry table.
inline constexpr USHORT STYPE_DEVBITMAP = 3;

// Drawing calls a driver hooks on its surface.
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
inline constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
inline constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
inline constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
inline constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
inline constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;
// Mask of hook bits, but not the OR of the whole list: HOOK_MOVEPANNING (0x800) and
// HOOK_SYNCHRONIZEACCESS (0x4000) are left out. Masking a hook set with it therefore drops those
// two.
inline constexpr FLONG HOOK_FLAGS = 0x0003B5FF;

// Clip complexity, modes and enumeration.
inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
// The value 2 is unused in this group, whereas the FC_ group below does use it. The two groups
// describe different CLIPOBJ fields, iDComplexity and iFComplexity, and their numbers must not be
// compared with each other.
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;
inline constexpr BYTE OC_BANK_CLIP = 1;
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_RIGHTDOWN = 0;
// Directions are built from two bits: 1 means leftwards and 2 means upwards, so CD_LEFTUP is 1 | 2
// = 3 and CD_RIGHTDOWN is 0. That is why the one-axis names share values with the diagonal ones.
// An overlapping copy needs the matching order, or it overwrites source pixels before they are
// read.
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_LEFTWARDS = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_UPWARDS = 2;
inline constexpr ULONG CD_LEFTUP = 3;
// Lies outside the two direction bits, so compare it for equality before testing those bits;
// otherwise it looks like CD_RIGHTDOWN.
inline constexpr ULONG CD_ANY = 4;

// Path records and path flags.
inline constexpr FLONG PD_BEGINSUBPATH = 0x01;
inline constexpr FLONG PD_ENDSUBPATH = 0x02;
inline constexpr FLONG PD_RESETSTYLE = 0x04;
inline constexpr FLONG PD_CLOSEFIGURE = 0x08;
// The points of such a record are Bezier control points taken in threes, each curve starting at
// the point before them. Six points thus make two curves.
inline constexpr FLONG PD_BEZIERS = 0x10;
// OR of the five record flags above: 1 + 2 + 4 + 8 + 16 = 31.
inline constexpr FLONG PD_ALL = 0x1F;
// The PO_ flags describe a whole path (PATHOBJ.fl), the PD_ flags a single record
// (PATHDATA.flags). The Bezier bit differs between them, 0x01 here against 0x10 there, so a test
// with the wrong prefix compiles but checks something else.
inline constexpr FLONG PO_BEZIERS = 0x01;
inline constexpr FLONG PO_ELLIPSE = 0x02;
inline constexpr FLONG PO_ALL_INTEGERS = 0x04;
inline constexpr FLONG PO_ENUM_AS_INTEGERS = 0x08;
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

// Line attributes.
inline constexpr FLONG LA_GEOMETRIC = 0x1;
inline constexpr FLONG LA_ALTERNATE = 0x2;
inline constexpr FLONG LA_STARTGAP = 0x4;
inline constexpr FLONG LA_STYLED = 0x8;
inline constexpr ULONG JOIN_ROUND = 0;
// Round is 0 for joins and for end caps, so a zero-filled LINEATTRS asks for round ones; other
// shapes must be set explicitly.
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// Fonts.
inline constexpr FLONG FO_TYPE_RASTER = 0x1;
inline constexpr FLONG FO_TYPE_DEVICE = 0x2;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
inline constexpr FLONG FO_TYPE_OPENTYPE = 0x8;
inline constexpr FLONG FO_SIM_BOLD = 0x00002000;
inline constexpr FLONG FO_SIM_ITALIC = 0x00004000;
inline constexpr FLONG FO_EM_HEIGHT = 0x00008000;
inline constexpr FLONG FO_GRAY16 = 0x00010000;
inline constexpr FLONG FO_NOGRAY16 = 0x00020000;
inline constexpr FLONG FO_NOHINTS = 0x00040000;
inline constexpr FLONG FO_NO_CHOICE = 0x00080000;
inline constexpr FLONG FO_CFF = 0x00100000;
inline constexpr FLONG FO_POSTSCRIPT = 0x00200000;
inline constexpr FLONG FO_MULTIPLEMASTER = 0x00400000;
inline constexpr FLONG FO_VERT_FACE = 0x00800000;
inline constexpr FLONG FO_DBCS_FONT = 0x01000000;
// Plain numbers for the iMode argument of FONTOBJ_cGetGlyphs, not bits. The mode decides which
// member of GLYPHDEF is valid afterwards: pgb for FO_GLYPHBITS, ppo for FO_PATHOBJ.
inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;
// These two belong to FONTINFO.flCaps and reuse the values of FO_TYPE_RASTER and FO_TYPE_DEVICE,
// which belong to FONTOBJ.flFontType.
inline constexpr FLONG FO_DEVICE_FONT = 0x1;
inline constexpr FLONG FO_OUTLINE_CAPABLE = 0x2;
inline constexpr ULONG FO_ATTR_MODE_ROTATE = 1;
inline constexpr ULONG QFD_GLYPHANDBITMAP = 1;
inline constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
inline constexpr ULONG QFD_MAXEXTENTS = 3;
inline constexpr ULONG QFD_TT_GLYPHANDBITMAP = 4;
inline constexpr ULONG QFD_TT_GRAY1_BITMAP = 5;
// Signed, but once converted to ULONG it equals DDI_ERROR.
inline constexpr LONG FD_ERROR = -1;
inline constexpr ULONG QAW_GETWIDTHS = 0;
inline constexpr ULONG QAW_GETEASYWIDTHS = 1;
inline constexpr FLONG GS_UNICODE_HANDLES = 0x1;
inline constexpr FLONG GS_8BIT_HANDLES = 0x2;
inline constexpr FLONG GS_16BIT_HANDLES = 0x4;

// The TECH bits say how the font is made, the RETURNS bits further down which glyph forms it can
// deliver; test the one that matches the question. The bits have gaps, so a free-looking value
// isn't necessarily free.
inline constexpr FLONG FM_INFO_TECH_TRUETYPE = 0x00000001;
inline constexpr FLONG FM_INFO_TECH_BITMAP = 0x00000002;
inline constexpr FLONG FM_INFO_TECH_STROKE = 0x00000004;
inline constexpr FLONG FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00000008;
inline constexpr FLONG FM_INFO_ARB_XFORMS = 0x00000010;
inline constexpr FLONG FM_INFO_1BPP = 0x00000020;
inline constexpr FLONG FM_INFO_4BPP = 0x00000040;
inline constexpr FLONG FM_INFO_8BPP = 0x00000080;
inline constexpr FLONG FM_INFO_INTEGER_WIDTH = 0x00000800;
inline constexpr FLONG FM_INFO_CONSTANT_WIDTH = 0x00001000;
inline constexpr FLONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;
inline constexpr FLONG FM_INFO_RETURNS_OUTLINES = 0x00008000;
inline constexpr FLONG FM_INFO_RETURNS_STROKES = 0x00010000;
inline constexpr FLONG FM_INFO_RETURNS_BITMAPS = 0x00020000;
inline constexpr FLONG FM_INFO_RIGHT_HANDED = 0x00080000;
inline constexpr FLONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
inline constexpr FLONG FM_INFO_TECH_CFF = 0x04000000;
inline constexpr FLONG FM_INFO_FAMILY_EQUIV = 0x08000000;
inline constexpr FLONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000;
inline constexpr FLONG FM_INFO_NONNEGATIVE_AC = 0x20000000;
inline constexpr FLONG FM_INFO_TECH_TYPE1 = 0x80000000;
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
inline constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
inline constexpr USHORT FM_SEL_OUTLINED = 0x0008;
inline constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
inline constexpr USHORT FM_SEL_BOLD = 0x0020;
inline constexpr USHORT FM_SEL_REGULAR = 0x0040;
// Embedding permissions, a different set from the FM_SEL_ style bits above although the values
// overlap: 0x0002 is both FM_SEL_UNDERSCORE and FM_NO_EMBEDDING.
inline constexpr USHORT FM_NO_EMBEDDING = 0x0002;
inline constexpr USHORT FM_READONLY_EMBED = 0x0004;
inline constexpr USHORT FM_EDITABLE_EMBED = 0x0008;

// Strings.
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
inline constexpr FLONG SO_HORIZONTAL = 0x00000002;
inline constexpr FLONG SO_VERTICAL = 0x00000004;
// Modifies SO_HORIZONTAL or SO_VERTICAL and says nothing about the axis by itself: with the first,
// text runs right to left.
inline constexpr FLONG SO_REVERSED = 0x00000008;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
inline constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x00000080;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;
inline constexpr FLONG SO_GLYPHINDEX_TEXT = SO_GLYPHINDEX_TEXTOUT;
inline constexpr FLONG SO_ESC_NOT_ORIENT = 0x00000200;
inline constexpr FLONG SO_DXDY = 0x00000400;
inline constexpr FLONG SO_CHARACTER_EXTRA = 0x00000800;
inline constexpr FLONG SO_BREAK_EXTRA = 0x00001000;

// Transforms.
inline constexpr ULONG XF_LTOL = 0;
// Takes integer points and yields 28.4 ones, so under an identity transform (3, 5) becomes (48,
// 80). The output buffer holds POINTFIX here, but POINTL for the modes that end in LTOL or FXTOL.
inline constexpr ULONG XF_LTOFX = 1;
inline constexpr ULONG XF_INV_LTOL = 2;
inline constexpr ULONG XF_INV_FXTOL = 3;
inline constexpr ULONG GX_IDENTITY = 0;
// The GX_ values rise with the generality of the matrix, so a result of at most GX_SCALE means no
// rotation or shear. DDI_ERROR is larger than all four and needs its own check.
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;

// Brushes, colour translation and palettes.
inline constexpr FLONG BR_DEVICE_ICM = 0x01;
inline constexpr FLONG BR_HOST_ICM = 0x02;
inline constexpr FLONG BR_CMYKCOLOR = 0x04;
inline constexpr FLONG BR_ORIGCOLOR = 0x08;
inline constexpr FLONG XO_TRIVIAL = 0x01;
inline constexpr FLONG XO_TABLE = 0x02;
inline constexpr FLONG XO_TO_MONO = 0x04;
inline constexpr FLONG XO_FROM_CMYK = 0x08;
inline constexpr FLONG XO_DEVICE_ICM = 0x10;
inline constexpr FLONG XO_HOST_ICM = 0x20;
// Selectors for one palette, not flags: XO_DESTDCPALETTE is 3 without meaning source plus
// destination.
inline constexpr ULONG XO_SRCPALETTE = 1;
inline constexpr ULONG XO_DESTPALETTE = 2;
inline constexpr ULONG XO_DESTDCPALETTE = 3;
inline constexpr ULONG XO_SRCBITFIELDS = 4;
inline constexpr ULONG XO_DESTBITFIELDS = 5;
inline constexpr ULONG PAL_INDEXED = 0x01;
inline constexpr ULONG PAL_BITFIELDS = 0x02;
inline constexpr ULONG PAL_RGB = 0x04;
inline constexpr ULONG PAL_BGR = 0x08;
inline constexpr ULONG PAL_CMYK = 0x10;
inline constexpr ULONG HS_HORIZONTAL = 0;
inline constexpr ULONG HS_VERTICAL = 1;
inline constexpr ULONG HS_FDIAGONAL = 2;
inline constexpr ULONG HS_BDIAGONAL = 3;
inline constexpr ULONG HS_CROSS = 4;
inline constexpr ULONG HS_DIAGCROSS = 5;
// One past the last hatch style, so it serves as an array size and as the exclusive upper bound of
// a style index.
inline constexpr ULONG HS_DDI_MAX = 6;
inline constexpr ULONG DCR_SOLID = 0;
inline constexpr ULONG DCR_DRIVER = 1;
inline constexpr ULONG DCR_HALFTONE = 2;

// Halftone formats, flags and pattern sizes.
inline constexpr ULONG HT_FORMAT_1BPP = 0;
// Halftone formats have their own numbering, in which 1 has no name here. They must be mapped, not
// cast, from the BMF_ codes: 8 bits per pixel is 4 here and 3 there.
inline constexpr ULONG HT_FORMAT_4BPP = 2;
inline constexpr ULONG HT_FORMAT_4BPP_IRGB = 3;
inline constexpr ULONG HT_FORMAT_8BPP = 4;
inline constexpr ULONG HT_FORMAT_16BPP = 5;
inline constexpr ULONG HT_FORMAT_24BPP = 6;
inline constexpr ULONG HT_FORMAT_32BPP = 7;
inline constexpr FLONG HT_FLAG_SQUARE_DEVICE_PEL = 0x00000001;
inline constexpr FLONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;
inline constexpr FLONG HT_FLAG_ADDITIVE_PRIMS = 0x00000004;
inline constexpr FLONG HT_FLAG_USE_8BPP_BITMASK = 0x00000008;
inline constexpr FLONG HT_FLAG_OUTPUT_CMY = 0x00000100;
// Up to 16x16, an n by n pattern has the value n - 2 and its _M variant n - 1: 8x8 is 6 and 8x8_M
// is 7. The supercell and user entries don't follow this rule.
inline constexpr ULONG HT_PATSIZE_2x2 = 0;
inline constexpr ULONG HT_PATSIZE_2x2_M = 1;
inline constexpr ULONG HT_PATSIZE_4x4 = 2;
inline constexpr ULONG HT_PATSIZE_4x4_M = 3;
inline constexpr ULONG HT_PATSIZE_6x6 = 4;
inline constexpr ULONG HT_PATSIZE_6x6_M = 5;
inline constexpr ULONG HT_PATSIZE_8x8 = 6;
inline constexpr ULONG HT_PATSIZE_8x8_M = 7;
inline constexpr ULONG HT_PATSIZE_10x10 = 8;
inline constexpr ULONG HT_PATSIZE_10x10_M = 9;
inline constexpr ULONG HT_PATSIZE_12x12 = 10;
inline constexpr ULONG HT_PATSIZE_12x12_M = 11;
inline constexpr ULONG HT_PATSIZE_14x14 = 12;
inline constexpr ULONG HT_PATSIZE_14x14_M = 13;
inline constexpr ULONG HT_PATSIZE_16x16 = 14;
inline constexpr ULONG HT_PATSIZE_16x16_M = 15;
inline constexpr ULONG HT_PATSIZE_SUPERCELL = 16;
inline constexpr ULONG HT_PATSIZE_SUPERCELL_M = 17;
inline constexpr ULONG HT_PATSIZE_USER = 18;
inline constexpr ULONG HT_PATSIZE_DEFAULT = HT_PATSIZE_SUPERCELL_M;

// Graphics capabilities reported in DEVINFO.
inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
inline constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_ASYNCCHANGE = 0x00000800;
inline constexpr FLONG GCAPS_ASYNCMOVE = 0x00001000;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
inline constexpr FLONG GCAPS_DIRECTDRAW = 0x00004000;
inline constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
inline constexpr FLONG GCAPS_PANNING = 0x00010000;
inline constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
inline constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
inline constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
inline constexpr FLONG GCAPS_NO64BITMEMACCESS = 0x00400000;
inline constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
inline constexpr FLONG GCAPS_GRAY16 = 0x01000000;
inline constexpr FLONG GCAPS_ICM = 0x02000000;
inline constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;
inline constexpr FLONG GCAPS_LAYERED = 0x08000000;
inline constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;
inline constexpr FLONG GCAPS_SCREENPRECISION = 0x20000000;
inline constexpr FLONG GCAPS_FONT_RASTERIZER = 0x40000000;
inline constexpr FLONG GCAPS_NUP = 0x80000000;
// The GCAPS2_ bits form a second capability word that starts again at 1; GCAPS2_JPEGSRC placed in
// the first word would read as GCAPS_BEZIERS.
inline constexpr FLONG GCAPS2_JPEGSRC = 0x00000001;
inline constexpr FLONG GCAPS2_xxxx = 0x00000002;
inline constexpr FLONG GCAPS2_PNGSRC = 0x00000008;
inline constexpr FLONG GCAPS2_CHANGEGAMMARAMP = 0x00000010;
inline constexpr FLONG GCAPS2_ALPHACURSOR = 0x00000020;
inline constexpr FLONG GCAPS2_SYNCFLUSH = 0x00000040;
inline constexpr FLONG GCAPS2_SYNCTIMER = 0x00000080;
inline constexpr FLONG GCAPS2_ICD_MULTIMON = 0x00000100;
inline constexpr FLONG GCAPS2_MOUSETRAILS = 0x00000200;
inline constexpr FLONG GCAPS2_RESERVED1 = 0x00000400;

// Text capabilities and device technology reported in GDIINFO.
inline constexpr FLONG TC_OP_CHARACTER = 0x00000001;
// Shares its prefix and value with the clip mode TC_PATHOBJ, but is a text capability; only the
// field it is stored in tells them apart.
inline constexpr FLONG TC_OP_STROKE = 0x00000002;
inline constexpr FLONG TC_CP_STROKE = 0x00000004;
inline constexpr FLONG TC_CR_90 = 0x00000008;
inline constexpr FLONG TC_CR_ANY = 0x00000010;
inline constexpr FLONG TC_SF_X_YINDEP = 0x00000020;
inline constexpr FLONG TC_SA_DOUBLE = 0x00000040;
inline constexpr FLONG TC_SA_INTEGER = 0x00000080;
inline constexpr FLONG TC_SA_CONTIN = 0x00000100;
inline constexpr FLONG TC_EA_DOUBLE = 0x00000200;
inline constexpr FLONG TC_IA_ABLE = 0x00000400;
inline constexpr FLONG TC_UA_ABLE = 0x00000800;
inline constexpr FLONG TC_SO_ABLE = 0x00001000;
inline constexpr FLONG TC_RA_ABLE = 0x00002000;
inline constexpr FLONG TC_VA_ABLE = 0x00004000;
inline constexpr FLONG TC_SCROLLBLT = 0x00010000;
inline constexpr ULONG DT_PLOTTER = 0;
inline constexpr ULONG DT_RASDISPLAY = 1;
inline constexpr ULONG DT_RASPRINTER = 2;
inline constexpr ULONG DT_RASCAMERA = 3;
inline constexpr ULONG DT_CHARSTREAM = 4;
inline constexpr ULONG PRIMARY_ORDER_ABC = 0;
inline constexpr ULONG PRIMARY_ORDER_ACB = 1;
inline constexpr ULONG PRIMARY_ORDER_BAC = 2;
inline constexpr ULONG PRIMARY_ORDER_BCA = 3;
inline constexpr ULONG PRIMARY_ORDER_CBA = 4;
// The last two orders aren't alphabetical: CBA is 4 and CAB is 5, so a table indexed by these
// values must follow the same order.
inline constexpr ULONG PRIMARY_ORDER_CAB = 5;

// Gradients, stretching and blending.
inline constexpr ULONG GRADIENT_FILL_RECT_H = 0x00;
inline constexpr ULONG GRADIENT_FILL_RECT_V = 0x01;
// The mode fixes the mesh element type: GRADIENT_TRIANGLE with three vertex indices here,
// GRADIENT_RECT with two for the rectangle modes.
inline constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x02;
inline constexpr ULONG GRADIENT_FILL_OP_FLAG = 0xFF;
inline constexpr ULONG BLACKONWHITE = 1;
inline constexpr ULONG WHITEONBLACK = 2;
inline constexpr ULONG COLORONCOLOR = 3;
inline constexpr ULONG HALFTONE = 4;
inline constexpr BYTE AC_SRC_OVER = 0x00;
// Goes into BLENDFUNCTION.AlphaFormat, whereas AC_SRC_OVER goes into BlendOp. It says that the
// source has per-pixel alpha, with its colours already multiplied by that alpha.
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

// Binary raster operations of a MIX (foreground in the low byte, background in the next).
inline constexpr ULONG R2_BLACK = 1;
// The code minus 1 is a truth table whose bit number is pen * 2 + destination. R2_MASKPEN is 9, so
// the table is 8 (binary 1000): the result is 1 only where both are 1. R2_XORPEN gives 6 (binary
// 0110).
inline constexpr ULONG R2_NOTMERGEPEN = 2;
inline constexpr ULONG R2_MASKNOTPEN = 3;
inline constexpr ULONG R2_NOTCOPYPEN = 4;
inline constexpr ULONG R2_MASKPENNOT = 5;
inline constexpr ULONG R2_NOT = 6;
inline constexpr ULONG R2_XORPEN = 7;
inline constexpr ULONG R2_NOTMASKPEN = 8;
inline constexpr ULONG R2_MASKPEN = 9;
inline constexpr ULONG R2_NOTXORPEN = 10;
inline constexpr ULONG R2_NOP = 11;
inline constexpr ULONG R2_MERGENOTPEN = 12;
inline constexpr ULONG R2_COPYPEN = 13;
inline constexpr ULONG R2_MERGEPENNOT = 14;
inline constexpr ULONG R2_MERGEPEN = 15;
inline constexpr ULONG R2_WHITE = 16;

// Ternary raster operations (the code byte of the platform's 32-bit ROP values).
inline constexpr ROP3 ROP3_BLACKNESS = 0x00;
// Each code is the operation applied to the constants 0xF0 for pattern, 0xCC for source and 0xAA
// for destination. ROP3_SRCAND is 0xCC & 0xAA = 0x88, and ROP3_PATPAINT is 0xF0 | 0x33 | 0xAA =
// 0xFB, where 0x33 is the inverted source.
inline constexpr ROP3 ROP3_NOTSRCERASE = 0x11;
inline constexpr ROP3 ROP3_NOTSRCCOPY = 0x33;
inline constexpr ROP3 ROP3_SRCERASE = 0x44;
inline constexpr ROP3 ROP3_DSTINVERT = 0x55;
inline constexpr ROP3 ROP3_PATINVERT = 0x5A;
inline constexpr ROP3 ROP3_SRCINVERT = 0x66;
inline constexpr ROP3 ROP3_SRCAND = 0x88;
inline constexpr ROP3 ROP3_NOP = 0xAA;
inline constexpr ROP3 ROP3_MERGEPAINT = 0xBB;
inline constexpr ROP3 ROP3_MERGECOPY = 0xC0;
inline constexpr ROP3 ROP3_SRCCOPY = 0xCC;
inline constexpr ROP3 ROP3_SRCPAINT = 0xEE;
inline constexpr ROP3 ROP3_PATCOPY = 0xF0;
inline constexpr ROP3 ROP3_PATPAINT = 0xFB;
inline constexpr ROP3 ROP3_WHITENESS = 0xFF;
// Full 32-bit forms as user-mode calls take them.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 carry the ROP3 code: (SRCPAINT >> 16) & 0xFF is 0xEE. The low word can't be
// derived from that code, so convert from ROP3 to this form with a table, not a shift.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
// Not zero although its ROP3 code is 0x00, so compare whole values or extract the code byte first.
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
