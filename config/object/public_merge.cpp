// The public devmode merge: what a source devmode may set in the destination's public part, by
// its dmFields and against the printer description. Invalid values are replaced by defaults.
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/object/custom_paper_range.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"

namespace {

// Merges a source devmode's public part into a destination, reading and writing both as raw bytes
// through this view. The source's dmFields choose what is merged, while the destination's own
// fields word is updated in a local copy and stored at the end. Paper id, form name and custom
// size are handled in that order because each step may alter the request bits or source sizes seen
// by the next. The lookups walk the object's paper list directly, so it has to be built before
// they run.
struct PublicPart {
  BYTE* p;
  SHORT I16(DWORD at) const { return DM_LoadI16(p + at); }
  DWORD U32(DWORD at) const { return DM_LoadU32(p + at); }
  void Set16(DWORD at, LONG v) { DM_StoreU16(p + at, static_cast<WORD>(v)); }
  void Set32(DWORD at, DWORD v) { DM_StoreU32(p + at, v); }
};

// The first match wins, and the walk ends at the first record whose kind is not positive.
const PaperRecord* PaperById(const ConfigObject* o, SHORT id) {
  const DWORD count = o->paperListSize / sizeof(PaperRecord);
  for (DWORD i = 0; i < count && o->paperList[i].kind > 0; ++i)
    if (o->paperList[i].paperId == id) return &o->paperList[i];
  return nullptr;
}

// Case-sensitive. Two names that agree in all 32 characters match even without a terminator.
bool SameName(const WCHAR (&name)[32], const BYTE* formName) {
  for (DWORD i = 0; i < 32; ++i) {
    WCHAR c = DM_LoadWChar(formName + 2 * i);
    if (name[i] != c) return false;
    if (c == 0) return true;
  }
  return true;
}

// Searches all primary names before any second name, so a later record's primary name beats an
// earlier record's second name.
const PaperRecord* PaperByName(const ConfigObject* o, const BYTE* formName) {
  const DWORD count = o->paperListSize / sizeof(PaperRecord);
  for (DWORD i = 0; i < count && o->paperList[i].kind > 0; ++i)
    if (SameName(o->paperList[i].name, formName)) return &o->paperList[i];
  for (DWORD i = 0; i < count && o->paperList[i].kind > 0; ++i)
    if (SameName(o->paperList[i].secondName, formName)) return &o->paperList[i];
  return nullptr;
}

void StoreFormName(PublicPart& d, const PaperRecord& r) {
  WCHAR name[33] = {};
  std::memcpy(name, r.name, sizeof r.name);
  DM_StoreWideText(d.p + dmpub::kFormName, dmpub::kFormNameChars, name);
}

// The value is cut to a WORD, so callers must rule out negative numbers first.
bool HasResolution(const PrinterDescription* desc, LONG value) {
  for (WORD i = 0; i < desc->device.resolutions.count; ++i)
    if (desc->device.resolutions.items[i].dotsPerInch == static_cast<WORD>(value)) return true;
  return false;
}

}  // namespace

// FALSE means nothing was merged; replaced values still give TRUE. The source is not read-only:
// its paper width and length may be overwritten.
BOOL DM_MergePublicFields(HostInterface* host, DEVMODEW* source, DEVMODEW* destination) {
  ConfigObject* o = CFG_FromHost(host);
  const PrinterDescription* desc = CFG_GetDescriptionCached(o);
  // The paper list is requested for its side effect of filling the object's cache.
  if (desc == nullptr || source == nullptr || destination == nullptr || DM_GetPaperList(o, 0) == nullptr) return FALSE;
  PublicPart s{DM_Bytes(source)};
  PublicPart d{DM_Bytes(destination)};
  DWORD f = s.U32(dmpub::kFields);
  DWORD out = d.U32(dmpub::kFields);
  const DWORD colour = desc->device.colorState;

  if (f & DM_ORIENTATION) {
    out |= DM_ORIENTATION;
    SHORT v = s.I16(dmpub::kOrientation);
    // An invalid orientation leaves the destination's value in place, though its field bit is set.
    if (v == 1 || v == 2) d.Set16(dmpub::kOrientation, v);
  }
  if (f & DM_PAPERSIZE) {
    SHORT id = s.I16(dmpub::kPaperSize);
    if (const PaperRecord* r = PaperById(o, id)) {
      out |= DM_PAPERSIZE;
      d.Set16(dmpub::kPaperSize, id);
      d.Set16(dmpub::kPaperWidth, r->width);
      d.Set16(dmpub::kPaperLength, r->length);
      // A listed paper overrides the source's own dimensions, so the custom-size step below works
      // on the paper's size if the source also asks for width and length.
      if (id != kUserDefinedPaperId) {
        s.Set16(dmpub::kPaperWidth, r->width);
        s.Set16(dmpub::kPaperLength, r->length);
      }
      StoreFormName(d, *r);
      // For the user-defined paper the source's dimensions count, so both bits are forced to send
      // them through the range check.
      if (id == kUserDefinedPaperId) f |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    } else {
      d.Set16(dmpub::kPaperSize, desc->device.defaultPaper);
    }
  } else if (f != 0 && s.I16(dmpub::kPaperSize) == 0) {
    // The source names some fields but no paper id, and its id is zero: the destination's paper
    // choice is dropped, and its form name with it.
    out &= ~DM_PAPERSIZE;
    d.Set16(dmpub::kPaperSize, 0);
    f &= ~DM_FORMNAME;
  }
  if (f & DM_FORMNAME) {
    // The paper id takes precedence; the source's form name is not looked up when both are given.
    if (f & DM_PAPERSIZE) {
      out |= DM_FORMNAME;
    } else if (const PaperRecord* r = PaperByName(o, s.p + dmpub::kFormName)) {
      StoreFormName(d, *r);
      out |= DM_FORMNAME;
      d.Set16(dmpub::kPaperSize, r->paperId);
      d.Set16(dmpub::kPaperWidth, r->width);
      d.Set16(dmpub::kPaperLength, r->length);
    }
  } else {
    out &= ~DM_FORMNAME;
  }
  CustomPaperRange range{};
  if ((f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && CFG_GetCustomPaperRange(desc, &range)) {
    const LONG minW = range.minWidth, minL = range.minLength, maxW = range.maxWidth, maxL = range.maxLength;
    LONG w = s.I16(dmpub::kPaperWidth);
    LONG l = s.I16(dmpub::kPaperLength);
    // Clamps to the nearest limit: with a range of 900 to 3000, a width of 4000 becomes 3000 and
    // 500 becomes 900.
    w = w < minW ? minW : (w > maxW ? maxW : w);
    l = l < minL ? minL : (l > maxL ? maxL : l);
    d.Set16(dmpub::kPaperWidth, w);
    d.Set16(dmpub::kPaperLength, l);
    out |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    // Stores a wide custom sheet as portrait and flips the orientation to match: 2970 x 2100 with
    // orientation 1 becomes 2100 x 2970 with orientation 2. Listed papers are left alone. It
    // relies on the orientation having been merged above.
    if (w > l && (!(out & DM_PAPERSIZE) || d.I16(dmpub::kPaperSize) == kUserDefinedPaperId)) {
      d.Set16(dmpub::kPaperWidth, l);
      d.Set16(dmpub::kPaperLength, w);
      d.Set16(dmpub::kOrientation, d.I16(dmpub::kOrientation) == 1 ? 2 : 1);
    }
  }
  if (f & DM_DEFAULTSOURCE) {
    out |= DM_DEFAULTSOURCE;
    d.Set16(dmpub::kDefaultSource, s.I16(dmpub::kDefaultSource));
  }
  if (f & DM_COPIES) {
    out |= DM_COPIES;
    SHORT copies = s.I16(dmpub::kCopies);
    // Out-of-range counts become 1, not the nearest limit: with a limit of 99, 100 gives 1.
    // Negative counts fail before the cast to DWORD.
    d.Set16(dmpub::kCopies, copies >= 1 && static_cast<DWORD>(copies) <= desc->device.misc182[0] ? copies : 1);
  }
  if (f & DM_PRINTQUALITY) {
    out |= DM_PRINTQUALITY;
    SHORT q = s.I16(dmpub::kPrintQuality);
    // The negative values Windows uses for draft to high quality are replaced by the default
    // resolution too.
    d.Set16(dmpub::kPrintQuality, q >= 0 && HasResolution(desc, q) ? q : desc->device.baseResolution.defaultResolution);
  }
  if ((f & DM_COLOR) && colour == 2) {
    out |= DM_COLOR;
    d.Set16(dmpub::kColour, s.I16(dmpub::kColour));
  }
  if (f & DM_DUPLEX) {
    out |= DM_DUPLEX;
    SHORT v = s.I16(dmpub::kDuplex);
    // Without duplex support one-sided printing is forced; with it, a value outside 1 to 3 leaves
    // the destination unchanged.
    if (desc->device.finishing.states[QMD_FIN_DUPLEX] == 0)
      d.Set16(dmpub::kDuplex, 1);
    else if (v >= 1 && v <= 3)
      d.Set16(dmpub::kDuplex, v);
  }
  if (f & DM_TTOPTION) {
    out |= DM_TTOPTION;
    d.Set16(dmpub::kTTOption, s.I16(dmpub::kTTOption));
  }
  if ((f & DM_ICMMETHOD) && colour != 0) {
    out |= DM_ICMMETHOD;
    d.Set32(dmpub::kICMMethod, s.U32(dmpub::kICMMethod));
  } else {
    // Also reached when the source does not ask for a method, so the destination's method is reset
    // then as well; the intent below changes only on request.
    d.Set32(dmpub::kICMMethod, 1);
    if (colour == 0) out &= ~DM_ICMMETHOD;
  }
  if (f & DM_ICMINTENT) {
    if (colour != 0) {
      out |= DM_ICMINTENT;
      d.Set32(dmpub::kICMIntent, s.U32(dmpub::kICMIntent));
    } else {
      out &= ~DM_ICMINTENT;
      d.Set32(dmpub::kICMIntent, 1);
    }
  }
  if (f & DM_MEDIATYPE) {
    out |= DM_MEDIATYPE;
    d.Set32(dmpub::kMediaType, s.U32(dmpub::kMediaType));
  }
  if (f & DM_DITHERTYPE) {
    out |= DM_DITHERTYPE;
    d.Set32(dmpub::kDitherType, s.U32(dmpub::kDitherType));
  }
  d.Set32(dmpub::kFields, out);
  return TRUE;
}
