// The tone module: colour balance, lightness and contrast of lines and single colours, through
// curves made at build time. A handle holds one curve per channel, rebuilt at each setting.
#include <cstring>
#include <new>

#include "colour/tone/tone_module_interface.h"

extern const unsigned char kToneLightness[21][256];
extern const unsigned char kToneContrast[21][256];
extern const unsigned char kToneBalance[21][256];

namespace {

constexpr DWORD kHandleTag = 0x544E4C48;
constexpr DWORD kLineCodeKinds = 3;

// The curves are derived wholly from the four settings, so a change to any setting must be
// followed by Rebuild before pixels are converted.
struct Tone {
  DWORD tag;
  SHORT cyanRed, magentaGreen, lightness, contrast;
  BYTE curve[3][256];
};

Tone* Live(TNLHANDLE h) {
  auto* t = static_cast<Tone*>(h);
  return t != nullptr && t->tag == kHandleTag ? t : nullptr;
}

bool InRange(SHORT v) { return v >= TNL_TONE_MIN && v <= TNL_TONE_MAX; }
// Tone -10 is row 0, 0 is row 10 and 10 is row 20; a value must pass InRange before it is used
// here.
int Row(SHORT v) { return v - TNL_TONE_MIN; }

// The tables are chained: lightness, then contrast, then balance, each indexed by the previous
// result. With lightness -10, contrast 0 and cyanRed 10, level 128 becomes 64, stays 64, and ends
// as 96 in red but 64 in blue.
void Rebuild(Tone* t) {
  const unsigned char* l = kToneLightness[Row(t->lightness)];
  const unsigned char* c = kToneContrast[Row(t->contrast)];
  for (int x = 0; x < 256; ++x) {
    const BYTE common = c[l[x]];
    // Cyan-red moves red, magenta-green moves green; blue takes the common curve.
    t->curve[0][x] = kToneBalance[Row(t->cyanRed)][common];
    t->curve[1][x] = kToneBalance[Row(t->magentaGreen)][common];
    t->curve[2][x] = common;
  }
}

}  // namespace

XL_EXPORT TNLHANDLE TNL_startExt(const char* modelName, WORD) {
  if (modelName == nullptr) return nullptr;
  auto* t = new (std::nothrow) Tone{};
  if (t == nullptr) return nullptr;
  t->tag = kHandleTag;
  // The value-initialised settings are all 0, whose table rows are the identity, so a new handle
  // leaves colours unchanged until a setting is made.
  Rebuild(t);
  return t;
}

XL_EXPORT void TNL_endExt(TNLHANDLE h) {
  Tone* t = Live(h);
  if (t == nullptr) return;
  t->tag = 0;
  delete t;
}

XL_EXPORT void TNL_SetDefaultForPrinter(TNLHANDLE h) {
  Tone* t = Live(h);
  if (t == nullptr) return;
  t->cyanRed = t->magentaGreen = t->lightness = t->contrast = 0;
  Rebuild(t);
}

XL_EXPORT BOOL TNL_SetColor(TNLHANDLE h, SHORT cyanRed, SHORT magentaGreen) {
  Tone* t = Live(h);
  // Both values are checked before either is stored, so a refused call leaves the settings and
  // curves as they were.
  if (t == nullptr || !InRange(cyanRed) || !InRange(magentaGreen)) return FALSE;
  t->cyanRed = cyanRed;
  t->magentaGreen = magentaGreen;
  Rebuild(t);
  return TRUE;
}

XL_EXPORT BOOL TNL_SetLC(TNLHANDLE h, SHORT lightness, SHORT contrast) {
  Tone* t = Live(h);
  if (t == nullptr || !InRange(lightness) || !InRange(contrast)) return FALSE;
  t->lightness = lightness;
  t->contrast = contrast;
  Rebuild(t);
  return TRUE;
}

// Codes 3 to 5 are the gray forms of 0 to 2: the tone step treats them alike.
XL_EXPORT LONG TNL_1Line_S2S(TNLHANDLE h, BYTE* pixels, SHORT count, DWORD lineCode) {
  Tone* t = Live(h);
  if (t == nullptr || pixels == nullptr || count < 0 || lineCode >= 2 * kLineCodeKinds) return -1;
  const DWORD code = lineCode % kLineCodeKinds;
  // Code 5 reduces to 2 and so steps four bytes; the loop touches three of them and the fourth
  // keeps its value.
  const DWORD step = code == TNL_LINE_BGRX ? 4 : 3;
  const bool reversed = code != TNL_LINE_RGB;
  for (SHORT i = 0; i < count; ++i, pixels += step) {
    for (int c = 0; c < 3; ++c) {
      // Curve 0 is red, so with blue first it applies to byte 2 of the pixel.
      BYTE& b = pixels[reversed ? 2 - c : c];
      b = t->curve[c][b];
    }
  }
  return count;
}

XL_EXPORT DWORD TNL_1color(TNLHANDLE h, DWORD colour, DWORD code) {
  Tone* t = Live(h);
  if (t == nullptr) return colour;
  const bool reversed = code % 2 == TNL_COLOUR_BGR;
  // The top byte is carried through unchanged; the lower three are rebuilt one channel at a time.
  DWORD out = colour & 0xFF000000;
  for (int c = 0; c < 3; ++c) {
    const int byte = reversed ? 2 - c : c;
    out |= static_cast<DWORD>(t->curve[c][(colour >> (8 * byte)) & 0xFF]) << (8 * byte);
  }
  return out;
}
