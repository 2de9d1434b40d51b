// The library's answer to the platform's device-capability queries: from the paper list, the
// paper-source list, the printer description and the current devmode. A model option module may
// answer some indexes itself and hand the rest here.
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/util/config_heap.h"
#include "config/object/config_methods.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "contracts/config/device_capabilities.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "config/qmd/qmd_query.h"
#include "plat/codepage.h"

namespace {

inline constexpr DWORD kNotAnswered = 0xFFFFFFFF;
inline constexpr DWORD kPublicDevmodeBytes = 220;

inline constexpr DWORD kBinNameSlotChars = 24;
inline constexpr DWORD kBinNameMeasureLimit = 34;
// Slots are counted in wide characters, so a paper name takes 128 bytes of output and a source
// name 48.
inline constexpr DWORD kPaperNameSlotChars = 64;
inline constexpr DWORD kPaperNameCopyLimit = 33;
inline constexpr DWORD kMediaNameMeasureLimit = 32;
inline constexpr DWORD kPersonalityChars = 32;
// Keeps a dimension within a positive 16-bit value, because Extent packs two of them into one
// DWORD.
inline constexpr DWORD kExtentLimit = 32767;
inline constexpr DWORD kOrientationDegrees = 90;
inline constexpr DWORD kPagesPerMinute = 1;
inline constexpr DWORD kTrueTypeDefault = 5;
inline constexpr DWORD kExtraSourcesOffered = 1;
// Sources that feed no paper of their own (manual, envelope, automatic) are not media ready.
inline constexpr SHORT kMediaReadySkipped[] = {7, 270, 500};
inline constexpr DWORD kPagesPerSheet[] = {1, 2, 4, 6, 8, 9, 16};
// Safety bound of a module's extra source array, which carries no size of its own.
inline constexpr DWORD kMaxExtraSources = 256;

inline constexpr DWORD kPropPrintRate = 0x2000012;
inline constexpr DWORD kPropPrinterMemory = 0x2000023;
inline constexpr DWORD kPropPersonality = 0x3010002;

// Views of the object's lists, which nothing here frees. The counts say how many records fit in
// the list size, not how many are in use; PaperRun and SourceRun find that.
struct Lists {
  const PaperRecord* papers = nullptr;
  DWORD paperCount = 0;  // records inside the list's size
  const PaperSourceRecord* sources = nullptr;
  DWORD sourceCount = 0;
};

Lists ListsOf(ConfigObject* o) {
  Lists l;
  l.papers = DM_GetPaperList(o, 0);
  // The size is in bytes, and the division drops a partial last record. A null list leaves the
  // count at 0, so the loops over it never read the pointer.
  if (l.papers != nullptr) l.paperCount = o->paperListSize / sizeof(PaperRecord);
  l.sources = o->config.GetSourceList(&o->config, 0);
  if (l.sources != nullptr) l.sourceCount = o->config.GetSourceListSize(&o->config, 0) / sizeof(PaperSourceRecord);
  return l;
}

// Records of the paper list in use: up to the first whose paper id is below 1.
DWORD PaperRun(const Lists& l) {
  DWORD n = 0;
  while (n < l.paperCount && l.papers[n].paperId >= 1) ++n;
  return n;
}

// Records of a source array in use: up to the first with an empty name.
DWORD SourceRun(const PaperSourceRecord* sources, DWORD count) {
  DWORD n = 0;
  while (sources != nullptr && n < count && sources[n].name[0] != 0) ++n;
  return n;
}

// Returns limit itself when no terminator lies in the first limit characters, which lets callers
// tell an overlong name from one that fits. No character past the limit is read.
DWORD BoundedLength(const WCHAR* text, DWORD limit) {
  DWORD n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

// Writes a text into a wide slot: `chars` characters at most, always terminated, rest cleared.
void StoreSlot(BYTE* slot, DWORD slotChars, const WCHAR* text, DWORD chars) {
  std::memset(slot, 0, 2 * slotChars);
  if (chars > slotChars - 1) chars = slotChars - 1;
  for (DWORD i = 0; i < chars; ++i) DM_StoreWChar(slot + 2 * i, text[i]);
}

// A source name: one of 34 or more characters counts as empty, a shorter one is cut to 23.
void StoreBinName(BYTE* slot, const PaperSourceRecord& source) {
  const DWORD length = BoundedLength(source.name, kBinNameMeasureLimit);
  StoreSlot(slot, kBinNameSlotChars, source.name, length >= kBinNameMeasureLimit ? 0 : length);
}

// The module's further sources (its brand media), a heap array freed by the caller.
const PaperSourceRecord* ExtraSources(ConfigObject* o, DWORD* count) {
  *count = 0;
  auto offered = CFG_ModuleSlot<PFN_MDL_GetPrivateFeatureBit>(o, MDLFN_GetPrivateFeatureBit);
  auto list = CFG_ModuleSlot<PFN_MDL_GetBrandMediaList>(o, MDLFN_GetBrandMediaList);
  if (offered == nullptr || list == nullptr || offered(&o->host) != kExtraSourcesOffered) return nullptr;
  // The count the module reports is not used; the run of named records, capped at 256, decides how
  // many are taken.
  DWORD unused = 0;
  PaperSourceRecord* extra = list(&o->host, &unused);
  *count = SourceRun(extra, kMaxExtraSources);
  return extra;
}

// Writes the object's own sources first and the module's after them, with n running on across both
// loops. SourceNames uses the same order and the same runs, so id i and name i describe the same
// source. A null out gives the count alone, from which a caller can size its buffer at 2 bytes a
// source.
DWORD SourceIds(ConfigObject* o, const Lists& l, BYTE* out) {
  DWORD n = 0;
  const DWORD own = SourceRun(l.sources, l.sourceCount);
  for (DWORD i = 0; i < own; ++i, ++n)
    if (out != nullptr) DM_StoreU16(out + 2 * n, static_cast<WORD>(l.sources[i].sourceId));
  DWORD extraCount = 0;
  const PaperSourceRecord* extra = ExtraSources(o, &extraCount);
  for (DWORD i = 0; i < extraCount; ++i, ++n)
    if (out != nullptr) DM_StoreU16(out + 2 * n, static_cast<WORD>(extra[i].sourceId));
  CFG_HeapFree(const_cast<PaperSourceRecord*>(extra));
  return n;
}

DWORD SourceNames(ConfigObject* o, const Lists& l, BYTE* out) {
  DWORD n = 0;
  const DWORD own = SourceRun(l.sources, l.sourceCount);
  for (DWORD i = 0; i < own; ++i, ++n)
    if (out != nullptr) StoreBinName(out + 2 * kBinNameSlotChars * n, l.sources[i]);
  DWORD extraCount = 0;
  const PaperSourceRecord* extra = ExtraSources(o, &extraCount);
  for (DWORD i = 0; i < extraCount; ++i, ++n)
    if (out != nullptr) StoreBinName(out + 2 * kBinNameSlotChars * n, extra[i]);
  CFG_HeapFree(const_cast<PaperSourceRecord*>(extra));
  return n;
}

// Finds the extreme width and the extreme length independently, so they may come from different
// papers: 2100x2970 and 2500x2500 give a largest extent of 2500x2970. With no papers the largest
// result is 0 and the smallest keeps 32767 in both halves.
DWORD Extent(const Lists& l, bool largest) {
  DWORD width = largest ? 0 : kExtentLimit;
  DWORD length = width;
  for (DWORD i = 0; i < l.paperCount; ++i) {
    const LONG w = l.papers[i].width, h = l.papers[i].length;
    // The sign is tested before the cast, since a negative value turned unsigned would be huge and
    // clamp to 32767 instead of 0.
    const DWORD cw = w < 0 ? 0 : (static_cast<DWORD>(w) > kExtentLimit ? kExtentLimit : static_cast<DWORD>(w));
    const DWORD ch = h < 0 ? 0 : (static_cast<DWORD>(h) > kExtentLimit ? kExtentLimit : static_cast<DWORD>(h));
    if (largest) {
      if (cw > width) width = cw;
      if (ch > length) length = ch;
    } else {
      if (cw < width) width = cw;
      if (ch < length) length = ch;
    }
  }
  return width | (length << 16);
}

bool MediaReadySkipped(SHORT sourceId) {
  for (SHORT id : kMediaReadySkipped)
    if (id == sourceId) return true;
  return false;
}

// The names of the papers the sources hold, each paper once.
DWORD MediaReady(const Lists& l, BYTE* out) {
  DWORD n = 0;
  const DWORD sources = SourceRun(l.sources, l.sourceCount);
  const DWORD papers = PaperRun(l);
  for (DWORD i = 0; i < sources; ++i) {
    const PaperSourceRecord& s = l.sources[i];
    if (MediaReadySkipped(s.sourceId)) continue;
    // A source's value2 is matched against paper ids; the first paper with that id is taken, and a
    // source that matches none is left out.
    const PaperRecord* paper = nullptr;
    for (DWORD p = 0; p < papers && paper == nullptr; ++p)
      if (l.papers[p].paperId == s.value2) paper = &l.papers[p];
    if (paper == nullptr) continue;
    // Equal value2 leads to the same paper, so comparing it with the earlier sources is enough to
    // drop repeats. Skipped sources are left out of the comparison because they added no name: if
    // source 7 comes first with paper 9 and source 1 follows with paper 9, the name is still
    // written once, for source 1.
    bool earlier = false;
    for (DWORD j = 0; j < i && !earlier; ++j)
      earlier = !MediaReadySkipped(l.sources[j].sourceId) && l.sources[j].value2 == s.value2;
    if (earlier) continue;
    if (out != nullptr) {
      // A name with no terminator in its first 32 characters is stored as an empty slot, yet still
      // counts, so the total matches that of a call with null out.
      const DWORD length = BoundedLength(paper->name, kMediaNameMeasureLimit);
      StoreSlot(out + 2 * kPaperNameSlotChars * n, kPaperNameSlotChars, paper->name,
                length >= kMediaNameMeasureLimit ? 0 : length);
    }
    ++n;
  }
  return n;
}

// Reports one personality even when the description has no text or the conversion fails; the slot
// is cleared first, so it then reads as empty.
DWORD Personality(const PrinterDescription* d, BYTE* out) {
  if (out == nullptr) return 1;
  std::memset(out, 0, 2 * kPersonalityChars);
  const auto* text = reinterpret_cast<const char*>(QMD_GetProperty(d, kPropPersonality));
  if (text == nullptr) return 1;
  // The description's text is at most 64 bytes and need not be terminated there.
  char ansi[sizeof(SupplementSection::ansiText) + 1] = {};
  std::memcpy(ansi, text, sizeof(SupplementSection::ansiText));
  WCHAR wide[sizeof ansi] = {};
  if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, static_cast<int>(sizeof ansi)) <= 0) return 1;
  StoreSlot(out, kPersonalityChars, wide, BoundedLength(wide, kPersonalityChars - 1));
  return 1;
}

DWORD FinishingOn(const PrinterDescription* d, int feature) {
  return d != nullptr && d->device.finishing.states[feature] != 0 ? 1 : 0;
}

}  // namespace

// Dispatches on the query index. The list queries return a count and fill output only when it is
// non-null; no buffer size is passed, so the caller must provide room for the count times the
// record size, which a first call with null output can tell. The unnamed parameters are not used:
// answers come from the object's current devmode, its lists and its description.
DWORD CFG_DefDeviceCapabilities(HostInterface* host, HANDLE, PCWSTR, PCWSTR, DWORD capability, PVOID output,
                                DEVMODEW*) {
  ConfigObject* o = CFG_FromHost(host);
  if (o == nullptr) return kNotAnswered;
  auto* out = static_cast<BYTE*>(output);
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  const WORD index = static_cast<WORD>(capability);

  auto current = [o]() -> const BYTE* { return DM_Bytes(CFG_GetCurrentDevmode(o)); };
  switch (index) {
    case DC_FIELDS: {
      const BYTE* dm = current();
      return dm != nullptr ? DM_LoadU32(dm + dmpub::kFields) : kNotAnswered;
    }
    case DC_PAPERS: {
      const Lists l = ListsOf(o);
      const DWORD n = PaperRun(l);
      for (DWORD i = 0; out != nullptr && i < n; ++i) DM_StoreU16(out + 2 * i, static_cast<WORD>(l.papers[i].paperId));
      return n;
    }
    // Eight bytes a paper, width then length, in the order DC_PAPERS and DC_PAPERNAMES use, so the
    // three results pair up by index.
    case DC_PAPERSIZE: {
      const Lists l = ListsOf(o);
      const DWORD n = PaperRun(l);
      for (DWORD i = 0; out != nullptr && i < n; ++i) {
        DM_StoreU32(out + 8 * i, static_cast<DWORD>(l.papers[i].width));
        DM_StoreU32(out + 8 * i + 4, static_cast<DWORD>(l.papers[i].length));
      }
      return n;
    }
    case DC_MINEXTENT: {
      const Lists l = ListsOf(o);
      Lists run = l;
      // Cuts the copy to the records in use. Extent walks the whole count, so a zeroed record
      // after the last paper would otherwise pull the smallest extent down to 0.
      run.paperCount = PaperRun(l);
      return Extent(run, false);
    }
    case DC_MAXEXTENT: {
      const Lists l = ListsOf(o);
      Lists run = l;
      run.paperCount = PaperRun(l);
      return Extent(run, true);
    }
    case DC_BINS: return SourceIds(o, ListsOf(o), out);
    case DC_DUPLEX: return FinishingOn(d, QMD_FIN_DUPLEX);
    case DC_SIZE: {
      const BYTE* dm = current();
      return dm != nullptr ? DM_LoadU16(dm + dmpub::kSize) : kNotAnswered;
    }
    case DC_EXTRA: {
      const DWORD exported = CFG_GetExportedDevmodeSize(o);
      // The private part is what exceeds the 220 public bytes: 1220 exported bytes give 1000. The
      // comparison keeps a smaller size from wrapping to a huge unsigned value.
      return exported > kPublicDevmodeBytes ? exported - kPublicDevmodeBytes : 0;
    }
    case DC_VERSION: {
      const BYTE* dm = current();
      return dm != nullptr ? DM_LoadU16(dm + dmpub::kSpecVersion) : kNotAnswered;
    }
    case DC_DRIVER: {
      const BYTE* dm = current();
      return dm != nullptr ? DM_LoadU16(dm + dmpub::kDriverVersion) : kNotAnswered;
    }
    case DC_BINNAMES: return SourceNames(o, ListsOf(o), out);
    case DC_ENUMRESOLUTIONS: {
      if (d == nullptr) return 0;
      const auto& list = d->device.resolutions;
      const DWORD n = list.items != nullptr ? list.count : 0;
      for (DWORD i = 0; out != nullptr && i < n; ++i) {
        const LONG dpi = static_cast<SHORT>(list.items[i].dotsPerInch);
        DM_StoreU32(out + 8 * i, static_cast<DWORD>(dpi));
        DM_StoreU32(out + 8 * i + 4, static_cast<DWORD>(dpi));
      }
      return n;
    }
    case DC_FILEDEPENDENCIES:
      if (out != nullptr) out[0] = 0;
      return 0;
    case DC_TRUETYPE: {
      const DWORD count = static_cast<DWORD>(QMD_GetProperty(d, QMD_PROP_TRUETYPE_COUNT));
      return count != 0 ? count : kTrueTypeDefault;
    }
    case DC_PAPERNAMES: {
      const Lists l = ListsOf(o);
      // At most 32 characters of a name are copied, so a longer one is cut here, where MediaReady
      // would store it empty.
      const DWORD n = PaperRun(l);
      for (DWORD i = 0; out != nullptr && i < n; ++i)
        StoreSlot(out + 2 * kPaperNameSlotChars * i, kPaperNameSlotChars, l.papers[i].name,
                  BoundedLength(l.papers[i].name, kPaperNameCopyLimit - 1));
      return n;
    }
    case DC_ORIENTATION: return kOrientationDegrees;
    case DC_COPIES: return static_cast<DWORD>(QMD_GetProperty(d, QMD_PROP_MAX_COPIES));
    case DC_COLLATE: return FinishingOn(d, QMD_FIN_HANDLING);
    case DC_PERSONALITY: return Personality(d, out);
    // Both queries read the same property and keep its low 16 bits.
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: return static_cast<WORD>(QMD_GetProperty(d, kPropPrintRate));
    case DC_PRINTRATEUNIT: return kPagesPerMinute;
    case DC_PRINTERMEM: return static_cast<DWORD>(QMD_GetProperty(d, kPropPrinterMemory));
    case DC_MEDIAREADY: return MediaReady(ListsOf(o), out);
    case DC_STAPLE: return FinishingOn(d, QMD_FIN_STAPLE);
    case DC_COLORDEVICE: return QMD_GetProperty(d, QMD_PROP_COLOR_STATE) != 0 ? 1 : 0;
    case DC_NUP: {
      const DWORD n = sizeof kPagesPerSheet / sizeof kPagesPerSheet[0];
      for (DWORD i = 0; out != nullptr && i < n; ++i) DM_StoreU32(out + 4 * i, kPagesPerSheet[i]);
      return n;
    }
    default: return kNotAnswered;
  }
}
