/*
 * Fills and refreshes the module's private block, a byte record of fixed size whose fields are
 * reached through offset and width descriptors. Initialising clears the block, fills it from
 * tables keyed by model id and stamps the device options with a signature holding that id.
 * Refreshing recomputes the capability, feature and extra words from the model, the PDL kind and
 * the option count now in the block. It goes ahead only when the stored signature matches the
 * current printer, so options must have been initialised for that model first.
 */
#include "model/options/private_block.h"

#include <array>
#include <cstring>

#include "model/options/devmode_property.h"
#include "model/options/host_calls.h"
#include "model/options/little_endian.h"
#include "model/options/model_id_sets.h"
#include "model/options/module_functions.h"
#include "model/options/printer_facts.h"
#include "model/options/private_block_layout.h"
using namespace private_field;

// Element `index` of an array field sits at offset + width * index: a 2-byte field at offset 8
// with index 3 is read at byte 14. The caller keeps the index within the field and narrows the
// result itself where the field is signed, as the option count is.
DWORD GetPrivateField(const BYTE* block, const PrivateField& field, std::size_t index) {
  const BYTE* p = block + field.offset + field.width * index;
  switch (field.width) {
    case 1: return p[0];
    case 2: return LoadLe16(p);
    default: return LoadLe32(p);
  }
}

// Uses the same address formula as GetPrivateField, so both must change together.
void SetPrivateField(BYTE* block, const PrivateField& field, DWORD value, std::size_t index) {
  StoreLe(block + field.offset + field.width * index, value, field.width);
}

namespace {

// A value that depends on the PDL kind: `whenKind` for printers of `kind`, else `otherwise`.
struct KindValue {
  // Implicit on purpose of the tables: a bare number in a row becomes a value that is the same for
  // every PDL kind.
  constexpr KindValue(DWORD v = 0) : kind(0), whenKind(v), otherwise(v) {}
  constexpr KindValue(WORD k, DWORD a, DWORD b) : kind(k), whenKind(a), otherwise(b) {}
  // Kind 0 marks a value that does not depend on the printer. Xl(0x866ED, 0x8866ED) gives 0x866ED
  // for PCL XL and 0x8866ED for any other kind.
  constexpr DWORD For(WORD pdlKind) const { return (kind == 0 || pdlKind == kind) ? whenKind : otherwise; }
  WORD kind;
  DWORD whenKind;
  DWORD otherwise;
};
// Not the same as Pcl5e with its arguments swapped: a printer of neither kind takes the second
// value in both.
constexpr KindValue Xl(DWORD xl, DWORD other) { return {kPdlKindPclXl, xl, other}; }
constexpr KindValue Pcl5e(DWORD e, DWORD other) { return {kPdlKindPcl5e, e, other}; }

// Initial option level and capability words; the refresh has rules of its own (below), which
// differ on purpose for several models.
struct InitialCapabilities {
  // Holds at most five ids; a larger group needs another row with the same values.
  std::array<SHORT, 5> models;  // 0 ends a short list
  WORD optionCount;
  KindValue capability;
  KindValue feature;
  DWORD extra;
};

// For example, model 2065 with PCL XL starts at option count 1, capability 0x7E866ED, feature 0x80
// and extra 0x10000. Values here need not equal the refresh result: 2081 starts with capability
// 0x7BC7E7C, while a refresh at count 1 gives 0x79C7E3C.
constexpr InitialCapabilities kInitialCapabilities[] = {
    {{7, 12}, 0, 0x40000, 0, 0},
    {{1003, 1005, 1006, 1007, 1011}, 0, 0x20, 0, 0},
    {{1009, 1010, 1012}, 0, 0x40020, 0, 0},
    {{1015, 1016, 1017}, 2, 0x4013C, 0, 0},
    {{1018}, 1, 0xE9, 0, 0},
    {{1019}, 6, 0x28, 0, 0},
    {{1021}, 1, 0x822ED, 0, 0},
    {{1022}, 1, 0x802ED, 0, 0},
    {{1023, 1025, 2016}, 1, 0x8024E9, 0, 0},
    {{1026}, 1, 0xC222C, 0, 0},
    {{1027, 1028}, 1, 0x42428, 0, 0},
    {{1029, 2020}, 1, 0x842028, 0, 0},
    {{1030, 2015}, 1, 0x8020E9, 0, 0},
    {{2010, 2011}, 1, Xl(0x866ED, 0x8866ED), 0, 0},
    {{2012, 2014, 2024, 2026}, 1, Xl(0x187EFD, 0x987EFD), 0, 0},
    {{2017, 2019, 2025, 2027, 2064}, 1, Xl(0x1C7E3C, 0x9C7E3C), 0, 0},
    {{2021}, 1, 0x842428, 0, 0},
    {{2028, 2029, 2034}, 1, Xl(0x824E9, 0x8824E9), 0, 0},
    {{2030}, 1, Xl(0x50866ED, 0x58866ED), 0, 0},
    {{2031, 2060}, 1, Pcl5e(0x9C6E3C, 0x1C6E3C), 0, 0},
    {{2032, 2033}, 0, 0x80, 0, 0},
    {{2035, 2036}, 0, Pcl5e(0x1A020C1, 0x12020C1), 0, 0},
    {{2037, 2039, 2053, 2055}, 1, 0x4C866ED, 0, 0},
    {{2038, 2040, 2057, 2058}, 1, 0x8C662C, 0, 0},
    {{2041}, 0, 0x40080, 0, 0},
    {{2042}, 0, Pcl5e(0x1A004C1, 0x12004C1), 0, 0},
    {{2043}, 0, Pcl5e(0x1A024C1, 0x12024C1), 0, 0},
    {{2044}, 2, Pcl5e(0x58024E9, 0x50024E9), 0, 0},
    {{2045, 2063}, 0, Pcl5e(0x18000C1, 0x10000C1), 0, 0},
    {{2046}, 1, Pcl5e(0x800000, 0x40000), 0, 0},
    {{2047}, 1, Xl(0x6187EFD, 0x6987EFD), 0, 0},
    {{2048, 2050, 2052}, 1, Pcl5e(0x7B87E7C, 0x7387E7C), 0, 0},
    {{2054, 2056}, 1, 0x4A8666D, 0, 0},
    {{2059, 2075}, 1, 0x1C00080, 0, 0},
    {{2061, 2062}, 1, 0x84202C, 0, 0},
    {{2065, 2066, 2073}, 1, 0x7E866ED, Xl(0x80, 0), 0x10000},
    {{2067, 2068, 2074}, 1, 0x7A8666C, 0, 0x10000},
    {{2069}, 1, 0x7E86EED, Xl(0x40080, 0x40000), 0x10000},
    {{2070}, 1, Xl(0x1040000, 0x1840000), 0, 0},
    {{2071}, 1, 0x7F87EFD, 0xC0000, 0x10000},
    {{2072, 2078}, 1, 0x7986EED, Xl(0x86, 0x6), 0x10000},
    {{2076, 2077, 2083}, 1, Xl(0x52866ED, 0x5A866ED), 0x40000, 0x10000},
    {{2079, 2082}, 1, 0x79C6E6C, Xl(0x86, 0x6), 0x10000},
    {{2080}, 1, 0x7A86E6C, 0x40000, 0x10000},
    {{2081}, 1, 0x7BC7E7C, 0, 0},
    {{2084}, 1, 0x7E866ED, Xl(0xC0090, 0xC0010), 0x10001},
    {{2085}, 1, 0x7A8666C, 0, 0x10001},
    {{2086}, 1, 0x18000C0, 0, 0},
    {{2087}, 0, 0x18000C1, 0, 0},
    {{2088, 2089}, 0, 0x1A020C1, 0, 0},
    {{2090}, 0, 0x1A000C1, 0, 0},
    {{2091}, 1, 0x7986EED, 0x41416, 0x10001},
    {{2092}, 1, 0x79C6E6C, 0x41416, 0x10001},
    {{2093}, 1, 0x6E866ED, 0x40410, 0x10001},
    {{2094, 2095}, 1, 0x7E866ED, 0x40000, 0x10001},
    {{2096}, 1, 0x5C00080, 0, 0},
    {{2097}, 1, 0x1840000, 0, 0},
    {{2098, 2099}, 4, 0x7E866ED, Xl(0x60090, 0x40010), 0},
};

struct ClassWord {
  ModelIdRange models;
  DWORD value;
};
constexpr ClassWord kDeviceClassWords[] = {
    {1013, 0x480E},       {1024, 0x480E},     {1020, 0x2488E}, {2009, 0x488E}, {{2032, 2033}, 0xC0000002},
    {2041, 0xC0000002},   {2046, 0xCE},       {2059, 0xDE},    {2070, 0x48CE}, {2097, 0x48CE},
    {2075, 0x30044C1E},   {2086, 0x406E},     {2096, 0x48D6},
};
constexpr DWORD kDefaultDeviceClassWord = 0x2;

// The first row holding the id wins. Padding zeros are skipped so that model 0, which empty
// printer facts carry, does not match a short row.
const InitialCapabilities* FindInitialCapabilities(LONG model) {
  for (const InitialCapabilities& row : kInitialCapabilities)
    for (SHORT id : row.models)
      if (id != 0 && id == model) return &row;
  return nullptr;
}

// Starting from zero lets a case use |= even when none of its earlier steps ran.
struct Words {
  DWORD cap = 0;
  DWORD feat = 0;
  DWORD extra = 0;
};

// The refresh rules, one case a model group; steps within a case run in the order written.
Words RefreshRule(LONG model, LONG n, WORD pdlKind, const BYTE* block) {
  const bool xl = pdlKind == kPdlKindPclXl;
  const bool e5 = pdlKind == kPdlKindPcl5e;
  Words w;
  DWORD& cap = w.cap;
  DWORD& feat = w.feat;
  DWORD& extra = w.extra;
  // In the stepped cases the highest threshold comes first and assigns, and lower ones OR their
  // bits in; moving an assignment down would wipe what was gathered. Model 1005 at count 2 gets
  // 0x98200 | 0x2000ED = 0x2982ED, and at count 1 just 0x2000ED.
  switch (model) {
    case 7: case 12: cap = 0x40000; break;
    case 1003:
      if (n > 0) cap = 0x29A2EC;
      // The one rule that reads the block itself; the others depend on the model, the count and
      // the PDL kind alone.
      if (n == 0) cap = GetPrivateField(block, AccountSwitch) == 1 ? 0x24 : 0x20;
      break;
    case 1005:
      if (n > 1) cap = 0x98200;
      if (n > 0) cap |= 0x2000ED;
      if (n == 0) cap = 0x20;
      break;
    case 1006: case 1007: case 1011:
      // Count 4 passes all three thresholds and gives 0x387EFC; count 3 lacks the 0x7C00 bits and
      // gives 0x3802FC.
      if (n > 3) cap = 0x7C00;
      if (n > 2) cap |= 0x180200;
      if (n > 1) cap |= 0x2000FC;
      if (n == 0) cap = 0x20;
      break;
    case 1009: case 1010: case 1012:
      if (n > 2) cap = 0x1C0200;
      if (n > 1) cap |= 0x4003C;
      if (n == 0) cap |= 0x40020;
      break;
    case 1015: case 1016: case 1017:
      if (n > 3) cap = 0x47C00;
      if (n > 2) cap |= 0x1C0200;
      if (n > 1) cap |= 0x4003C;
      break;
    case 1018:
      if (n > 6) cap = 0x400000;
      if (n > 2) cap |= 0x800000;
      cap |= 0xE9;
      break;
    case 1019: if (n > 4) cap = 0x860008; break;
    case 1021: cap = 0x822ED; break;
    case 1022: cap = 0x802ED; break;
    case 1023: case 2016:
      if (n >= 2) cap = 0x400000;
      cap |= 0xA024E9;
      break;
    case 1025:
      // Same bits as 1023 and 2016, but 0x400000 needs a count of 3 here instead of 2, so the
      // cases cannot be merged.
      if (n >= 3) cap = 0x400000;
      cap |= 0xA024E9;
      break;
    case 1026: cap = 0x4222C; break;
    case 1027:
      if (n > 2) cap = 0x800000;
      cap |= 0x42428;
      break;
    case 1028: cap = 0x42428; break;
    case 1029: case 2020: cap = 0x842028; break;
    case 1030: case 2015:
      if (n > 1) cap = 0x400000;
      cap |= 0xA020E9;
      break;
    case 2010: case 2011:
      if (n > 2) feat = 0x20;
      if (n > 1) cap = 0x5000000;
      cap |= 0x866ED;
      // At count 2 the result is 0x50866ED for PCL XL and 0x58866ED for other kinds.
      if (!xl) cap |= 0x800000;
      break;
    case 2012: case 2014: case 2024: case 2026:
      cap = xl ? 0x387EFD : 0xB87EFD;
      if (n > 1) cap |= 0x6000000;
      break;
    case 2017: case 2019: case 2025: case 2027: cap = xl ? 0x1C7E3C : 0x9C7E3C; break;
    case 2021: cap = 0x842428; break;
    case 2028: case 2029: case 2034:
      if (n > 2) feat = 0x20;
      if (n > 1) cap = 0x5000000;
      cap |= 0x2024E9;
      if (!xl) cap |= 0x800000;
      break;
    case 2030: cap = xl ? 0x52866ED : 0x5A866ED; break;
    case 2031: case 2060: cap = e5 ? 0x9C6E3C : 0x1C6E3C; break;
    case 2032: case 2033: cap = 0x80; break;
    case 2035: case 2036: cap = e5 ? 0x1A020C1 : 0x12020C1; break;
    case 2088: case 2089: cap = 0x1A020C1; break;
    case 2037: case 2039:
      if (n > 1) cap = 0x1000000;
      cap |= 0x4C866ED;
      break;
    case 2038: case 2040: case 2057: case 2058: cap = 0x8C662C; break;
    case 2041: cap = 0x40080; break;
    case 2042: cap = e5 ? 0x1A004C1 : 0x12004C1; break;
    case 2043: cap = e5 ? 0x1A024C1 : 0x12024C1; break;
    case 2044:
      if (n > 2) feat = 0x20;
      cap = xl ? 0x50824C9 : 0x58824C9;
      break;
    case 2045: case 2063: cap = e5 ? 0x18000C1 : 0x10000C1; break;
    case 2046: cap = xl ? 0x40000 : 0x840000; break;
    case 2047:
      // Above count 6 PCL XL also gets 0x800000, which other kinds get at the end of the case, so
      // both finish with cap 0xF987EFD. Only feat still differs: 0x42FD9 for PCL XL, 0x42F59
      // otherwise.
      if (n > 6) {
        extra = 0x10001;
        if (xl) {
          cap = 0x800000;
          feat = 0x80;
        }
        feat |= 0x42F50;
      }
      if (n > 3) feat |= 0x8;
      if (n > 2) feat |= 0x1;
      // Must be |=, unlike the similar step for 2048, because cap may already hold 0x800000 from
      // the branch above.
      if (n > 1) cap |= 0x8000000;
      cap |= 0x7187EFD;
      if (!xl) cap |= 0x800000;
      break;
    case 2048:
      if (n > 3) feat = 0x9;
      if (n > 1) cap = 0x8000000;
      cap |= 0x71C7E3C;
      if (!xl) cap |= 0x800000;
      break;
    case 2053: case 2055: cap = 0x4C866ED; break;
    case 2054: case 2056: cap = 0x48C666D; break;
    case 2059: case 2075: cap = 0x1C00080; break;
    case 2061: case 2062: cap = 0x84202C; break;
    case 2064: cap = xl ? 0x41C7E3C : 0x49C7E3C; break;
    case 2065: case 2066:
      if (n < 2) {
        extra = 0x10000;
        feat = xl ? 0x80 : 0;
      } else {
        extra = 0x10001;
        feat = xl ? 0xE0090 : 0xC0010;
      }
      cap = 0x7E866ED;
      break;
    case 2067: case 2068: case 2074:
      extra = n > 1 ? 0x10001 : 0x10000;
      cap = 0x7AC666C;
      break;
    case 2069:
      cap = 0x7E86EED;
      feat = 0x40000;
      if (n < 2) {
        extra = 0x10000;
      } else {
        extra = 0x10001;
        feat = 0xC0410;
      }
      // Comes after the branch because the plain assignment of 0xC0410 would drop this bit. PCL XL
      // at count 2 ends with 0xC0490.
      if (xl) feat |= 0x80;
      break;
    case 2070: cap = xl ? 0x1040000 : 0x1840000; break;
    case 2071:
      extra = 0x10000;
      cap = 0x7F87EFD;
      feat = 0xC0000;
      break;
    case 2072: case 2078:
      if (xl) feat = 0x80;
      if (n < 2) {
        extra = 0x10000;
      } else {
        // ORed so that the 0x80 set for PCL XL survives. At count 2 that kind ends with 0x61496,
        // and below 2 with 0x86.
        feat |= 0x41410;
        extra = 0x10001;
        if (xl) feat |= 0x20000;
      }
      feat |= 0x6;
      cap = 0x7986EED;
      break;
    case 2073:
      // Differs from 2065 and 2066 only from count 2 up, where feat lacks the 0x80000 bit.
      if (n < 2) {
        extra = 0x10000;
        feat = xl ? 0x80 : 0;
      } else {
        extra = 0x10001;
        feat = xl ? 0x60090 : 0x40010;
      }
      cap = 0x7E866ED;
      break;
    case 2076: case 2077: case 2083:
      extra = 0x10000;
      feat = 0x40000;
      cap = xl ? 0x52866ED : 0x5A866ED;
      break;
    case 2079: case 2082:
      if (n < 2) {
        extra = 0x10000;
      } else {
        extra = 0x10001;
        feat = 0x49410;
      }
      feat |= 0x6;
      if (xl) feat |= 0x80;
      cap = 0x79C6E6C;
      break;
    case 2080:
      extra = 0x10000;
      cap = 0x7A86E6C;
      feat = 0x40000;
      break;
    case 2081:
      if (n > 6) {
        extra = 0x10001;
        // Has to precede the next line, which adds to it: PCL XL at count 7 gathers 0x8080 |
        // 0x42F50 | 0x9 = 0x4AFD9.
        if (xl) feat = 0x8080;
        feat |= 0x42F50;
      }
      if (n > 3) feat |= 0x9;
      if (n > 1) cap = 0x8000000;
      cap |= 0x79C7E3C;
      break;
    case 2084:
      extra = 0x10001;
      feat = xl ? 0xC0090 : 0xC0010;
      cap = 0x7E866ED;
      break;
    case 2085:
      extra = 0x10001;
      cap = 0x7AC666C;
      break;
    case 2086: cap = 0x18000C0; break;
    case 2087: cap = 0x18000C1; break;
    case 2090: cap = 0x1A000C1; break;
    case 2091:
      extra = 0x10001;
      feat = 0x41416;
      cap = 0x7986EED;
      break;
    case 2092:
      extra = 0x10001;
      feat = 0x41416;
      cap = 0x79C6E6C;
      break;
    case 2093:
      extra = 0x10001;
      feat = 0x40410;
      cap = 0x6E866ED;
      break;
    case 2094: case 2095:
      extra = 0x10001;
      cap = 0x7E866ED;
      feat = 0x40000;
      break;
    case 2096: cap = 0x5C00080; break;
    case 2097: cap = 0x1840000; break;
    case 2098: case 2099:
      cap = 0x7E866ED;
      feat = xl ? 0x60090 : 0x40010;
      break;
    // A model without a case yields three zero words, and the caller still stores them over the
    // old ones.
    default: break;
  }
  return w;
}

}  // namespace

void MDL_ComputeCapabilities(BYTE* block, LONG model, WORD pdlKind, DWORD localeWord) {
  // Read as signed, so a stored 0xFFFF counts as -1: it passes no "n > k" step and falls on the
  // low side of the "n < 2" tests.
  const LONG n = static_cast<SHORT>(GetPrivateField(block, OptionCount));
  // Taken before the stores below overwrite the word, since its two lowest bits decide part of the
  // new value.
  const DWORD oldCap = GetPrivateField(block, CapabilityWord);
  Words w = RefreshRule(model, n, pdlKind, block);
  // Bit 0 is removed for the Japanese locale whatever the rule says: model 1005 at count 1 gives
  // 0x2000EC instead of 0x2000ED. In other locales it stays set once the stored word has it, even
  // if the rule leaves it out.
  if (localeWord == kLocaleJapanese) {
    w.cap &= ~0x1u;
  } else if (oldCap & 0x1) {
    w.cap |= 0x1;
  }
  // Bit 1 is carried over in every locale, so a refresh never clears it.
  if (oldCap & 0x2) w.cap |= 0x2;
  SetPrivateField(block, CapabilityWord, w.cap);
  SetPrivateField(block, FeatureWord, w.feat);
  SetPrivateField(block, ExtraWord, w.extra);
}

// The block must have room for kPrivateBlockSize bytes. Clearing comes first, so whatever the
// steps below do not set is zero.
void MDL_FillInitialPrivateBlock(BYTE* block, LONG model, WORD pdlKind) {
  std::memset(block, 0, kPrivateBlockSize);
  SetPrivateField(block, BlockVersion, kPrivateBlockVersion);
  SetPrivateField(block, OptionWordB, model == 2041 ? 1 : 0);
  DWORD classWord = kDefaultDeviceClassWord;
  // The loop runs to the end, so if ranges overlapped, the later row would win;
  // FindInitialCapabilities settles on the first instead.
  for (const ClassWord& row : kDeviceClassWords)
    if (ModelIn(model, {row.models})) classWord = row.value;
  SetPrivateField(block, DeviceClassWord, classWord);
  MDL_SetSingleBit(block + OptionBitSet.offset, 1);
  if (ModelIn(model, {2046, 2070, 2097})) SetPrivateField(block, InitialWord44, 0x03E80000);
  // A model in no row keeps the zero option count and zero words left by the clearing.
  if (const InitialCapabilities* row = FindInitialCapabilities(model)) {
    SetPrivateField(block, OptionCount, row->optionCount);
    SetPrivateField(block, CapabilityWord, row->capability.For(pdlKind));
    SetPrivateField(block, FeatureWord, row->feature.For(pdlKind));
    SetPrivateField(block, ExtraWord, row->extra);
  }
  // The inner pair is an inclusive range, so this covers 2065 to 2068 as well as 2084 and 2085.
  if (ModelIn(model, {{2065, 2068}, 2084, 2085}))
    SetPrivateField(block, AccessoryFlags, GetPrivateField(block, AccessoryFlags) | 0x200);
}

// Reports success even without a printer description or a block. Missing facts mean model 0, which
// gets the default class word and no capabilities.
BOOL MDL_InitPrivateBlock(HostInterface* host, BYTE* deviceOptions) {
  PrinterFacts facts;
  MDL_GetPrinterFacts(host, &facts);
  BYTE* block = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, deviceOptions));
  if (deviceOptions != nullptr) {
    // The model id fills the high word, so 2065 (0x811) gives 0x0811 there above the fixed low
    // word. MDL_RefreshPrivateBlock tests both halves.
    StoreLe32(deviceOptions + kOptionsHeaderSignature,
              (static_cast<DWORD>(static_cast<WORD>(facts.modelId)) << 16) | kPrivateBlockSignatureLow);
    StoreLe16(deviceOptions + kOptionsHeaderModuleSize, kPrivateBlockSize);
  }
  if (block != nullptr) MDL_FillInitialPrivateBlock(block, facts.modelId, facts.pdlKind);
  return TRUE;
}

// Each refusal returns before anything is written, so rejected options keep their stored contents.
BOOL MDL_RefreshPrivateBlock(HostInterface* host, BYTE* storedOptions, DWORD layoutKind) {
  if (layoutKind == 1) return FALSE;
  PrinterFacts facts;
  MDL_GetPrinterFacts(host, &facts);
  DWORD signature = 0;
  if (!HostGetDeviceOptionProperty(host, storedOptions, 0x102, &signature, 4)) return FALSE;
  // Options saved for another model are turned away here, because their option count would be read
  // under the wrong model's rules. The WORD cast keeps a negative id from being sign-extended and
  // failing to match its own 16 bits.
  if ((signature >> 16) != static_cast<WORD>(facts.modelId) || (signature & 0xFFFF) != kPrivateBlockSignatureLow)
    return FALSE;
  BYTE* block = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, storedOptions));
  if (block == nullptr) return FALSE;
  // Only the version and the three computed words change; the option count and the other stored
  // fields stay as they were.
  SetPrivateField(block, BlockVersion, kPrivateBlockVersion);
  MDL_ComputeCapabilities(block, facts.modelId, facts.pdlKind, facts.localeWord);
  return TRUE;
}
