// The colour module of the printer family (PDL kinds 0x100 and 0x200): the halftoning part
// answers kind 1, the ICC part kind 3; this part serves the LUT conversion engine (kind 2) at
// every level, each installed driver name at its own, with tables of the printer's separation
// made at build time. An open instance holds its own copies of the tables; releasing it frees
// them, so the engine must have copied whatever it keeps reading.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "colour/colour_module_interface.h"
#include "colour/lut/lut_module_regions.h"
#include "colour/module/colour_module_data.h"
#include "colour/module/colour_module_parts.h"
#include "plat/basetypes.h"

namespace {

constexpr WORD kFlagSpecial = 0x40;
constexpr WORD kFlagTenBit = 0x80;
constexpr DWORD kMaxInstances = 64;
constexpr DWORD kTenBitTop = 1020;

struct ModelLevel {
  const char* model;
  LONG level;
};
// The level each installed driver name is served at: the driver package's common name, and the
// colour models installed under their own names, one model for each level the module serves.
constexpr ModelLevel kModels[] = {
    {"Kyrel XL Driver", 4}, {"Kyrel QL 2101c", 1}, {"Kyrel QL 2102c", 2}, {"Kyrel QL 2103c", 3},
    {"Kyrel QL 2081c", 4},  {"Kyrel QL 2105c", 5}, {"Kyrel QL 2106c", 6}, {"Kyrel vD 2065c", 7},
};

struct Instance {
  std::vector<BYTE> grid16, grid32, grayBlack, grayCurve;
  std::vector<BYTE> deep16, deep32;  // 16-bit nodes as bytes
  std::vector<WORD> grayIndex;
  std::vector<BYTE> densityBytes;  // four 4081-entry curves
  std::vector<WORD> densityWords;  // four 4081-entry curves, ten-bit
};

std::mutex g_lock;
std::array<std::unique_ptr<Instance>, kMaxInstances> g_instances;

Instance* Find(const DWORD* instance) {
  if (instance == nullptr || *instance == 0 || *instance > kMaxInstances) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  return g_instances[*instance - 1].get();
}

template <class T, class U, std::size_t N>
std::vector<T> AsBytes(const U (&from)[N]) {
  constexpr std::size_t bytes = sizeof(U) * N;
  std::vector<T> to(bytes / sizeof(T));
  std::memcpy(to.data(), from, bytes);
  return to;
}

// The instance's copy of one of the module's grids, made when a build first hands it out: a level
// that never hands out a grid leaves the module's pages of it unread.
template <class U, std::size_t N>
const BYTE* Held(std::vector<BYTE>& copy, const U (&grid)[N]) {
  if (copy.empty()) copy = AsBytes<BYTE>(grid);
  return copy.data();
}

std::unique_ptr<Instance> MakeInstance() {
  auto in = std::make_unique<Instance>();
  in->grayBlack.resize(CM_CURVE_ENTRIES);
  in->grayCurve.resize(CM_CURVE_ENTRIES);
  in->grayIndex.resize(CM_CURVE_ENTRIES);
  for (DWORD i = 0; i < CM_CURVE_ENTRIES; ++i) {
    // Index 255 - level: the black a neutral of that level needs.
    const DWORD density = kNeutralDensity[255 - i];
    in->grayBlack[i] = static_cast<BYTE>((density + 8) >> 4);
    in->grayCurve[i] = static_cast<BYTE>((density + 8) >> 4);
    in->grayIndex[i] = kNeutralDensity[i];
  }
  in->densityBytes.resize(CM_CHANNELS * CM_DENSITY_ENTRIES);
  in->densityWords.resize(CM_CHANNELS * CM_DENSITY_ENTRIES);
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
    for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) {
      // The calibration curves' results run 0..1020.
      in->densityBytes[ch * CM_DENSITY_ENTRIES + i] =
          static_cast<BYTE>(std::min<DWORD>(255, (i * 255 + 510) / kTenBitTop));
      in->densityWords[ch * CM_DENSITY_ENTRIES + i] = static_cast<WORD>(std::min<DWORD>(i, kTenBitTop));
    }
  }
  return in;
}

BOOL Open(DWORD* instance, const char*, const char*) {
  if (instance == nullptr) return FALSE;
  std::unique_ptr<Instance> made = MakeInstance();
  std::lock_guard<std::mutex> hold(g_lock);
  for (DWORD i = 0; i < kMaxInstances; ++i) {
    if (!g_instances[i]) {
      g_instances[i] = std::move(made);
      *instance = i + 1;
      return TRUE;
    }
  }
  *instance = 0;
  return FALSE;
}

void Release(DWORD* instance) {
  if (instance == nullptr || *instance == 0 || *instance > kMaxInstances) return;
  std::lock_guard<std::mutex> hold(g_lock);
  g_instances[*instance - 1].reset();
  *instance = 0;
}

void FillDensityCurves(CmDensityCurves* curves) {
  for (auto& type : *curves)
    for (auto& curve : type)
      for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) curve[i] = static_cast<BYTE>((i + 8) >> 4);
}

// The first level hands over no tables, only the choice between the engine's built-in
// conversions. The fixed matrix separates for another ink set (on this printer it prints a mid
// gray nearly white and blues cyan); this printer's inks are the complements of the colour, so
// every type keeps the complement conversion, and the matrix's memo starts empty.
BOOL Build1(DWORD* instance, const char*, DWORD, DWORD* modes, DWORD*, CmMatrixMemo* memo) {
  if (Find(instance) == nullptr) return FALSE;
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    modes[t] = CM_NO_MODE;
    memo[t] = {0xFFFFFFFF, 0xFFFFFFFF, 0, 0};
  }
  return TRUE;
}

BOOL Build2(DWORD* instance, const char*, DWORD, const DWORD*, DWORD, DWORD, const void* const*, DWORD* modes, DWORD*,
            CmTypeBlock* blocks, CmOutputCurves* curves) {
  Instance* in = Find(instance);
  if (in == nullptr) return FALSE;
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    // Text and graphics on the curve tables, images on the gray-balanced one.
    modes[t] = t == 2 ? 1 : 2;
    blocks[t].TableA = Held(in->grid16, kGrid16Bytes);
    blocks[t].TableB = t == 2 ? in->grayBlack.data() : Held(in->grid16, kGrid16Bytes);
  }
  for (auto& curve : *curves)
    for (DWORD i = 0; i < CM_CURVE_ENTRIES; ++i) curve[i] = static_cast<BYTE>(i);
  return TRUE;
}

BOOL BuildDensity(Instance* in, LONG level, DWORD flags, DWORD* modes, CmTypeBlock* blocks, CmDensityCurves* curves,
                  DWORD* special, const BYTE** grayLuts) {
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    DWORD mode = level == 3 ? (t == 2 ? 5 : 3) : (t == 2 ? 3 : 4);
    modes[t] = mode;
    const BYTE* table = mode == 3   ? Held(in->deep16, kGrid16Deep)
                        : mode == 4 ? Held(in->deep32, kGrid32Deep)
                                    : Held(in->grid16, kGrid16Bytes);
    blocks[t].TableA = table;
    blocks[t].TableB = table;
    if (grayLuts != nullptr) grayLuts[t] = in->grayCurve.data();
  }
  FillDensityCurves(curves);
  if (special != nullptr)
    *special = (flags & kFlagSpecial) ? (level == 4 ? CM_SPECIAL_PRIMARIES_A : CM_SPECIAL_PRIMARIES_B) : 0;
  return TRUE;
}

BOOL Build3(DWORD* instance, const char*, DWORD, const DWORD*, DWORD flags, DWORD, const void* const*, WORD*,
            DWORD* modes, DWORD*, CmTypeBlock* blocks, CmDensityCurves* curves) {
  Instance* in = Find(instance);
  return in != nullptr ? BuildDensity(in, 3, flags, modes, blocks, curves, nullptr, nullptr) : FALSE;
}

BOOL Build4(DWORD* instance, const char*, DWORD, const DWORD*, DWORD flags, DWORD, const void* const*, WORD*,
            DWORD* modes, DWORD*, CmTypeBlock* blocks, CmDensityCurves* curves, DWORD* special) {
  Instance* in = Find(instance);
  return in != nullptr ? BuildDensity(in, 4, flags, modes, blocks, curves, special, nullptr) : FALSE;
}

BOOL Build5(DWORD* instance, const char*, DWORD, const DWORD*, DWORD flags, DWORD, const void* const*, WORD*,
            DWORD* modes, DWORD*, CmTypeBlock* blocks, CmDensityCurves* curves, DWORD* special, const BYTE** grayLuts) {
  Instance* in = Find(instance);
  return in != nullptr ? BuildDensity(in, 5, flags, modes, blocks, curves, special, grayLuts) : FALSE;
}

template <LONG Level>
BOOL BuildCalibrated(DWORD* instance, const char*, DWORD, const DWORD*, DWORD flags, const void*, WORD*, DWORD* modes,
                     CmTypeBlock* blocks, CmDensityCurves* curves, DWORD* special, WORD* (*wideLuts)[CM_CHANNELS],
                     DWORD* grayToBlack, CmGrayIndexTable* grayIndex, CmWideTypeTables* wide, DWORD* outputBits,
                     WORD* (*boost)[3], const void** moduleCurves) {
  Instance* in = Find(instance);
  if (in == nullptr) return FALSE;
  const bool tenBit = (flags & kFlagTenBit) != 0;
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    DWORD mode = Level == 6 ? (t == 2 ? 7 : 6) : 6;
    if (tenBit && t == 2) mode = 8;
    modes[t] = mode;
    const BYTE* table = mode == 6 ? Held(in->grid32, kGrid32Bytes) : Held(in->grid16, kGrid16Bytes);
    blocks[t].TableA = blocks[t].TableB = table;
    wide[t].WideTableA = wide[t].WideTableB = table;
    grayToBlack[t] = 1;
    grayIndex[t].Table = in->grayIndex.data();
    outputBits[t] = 10;
    moduleCurves[t] = tenBit ? static_cast<const void*>(in->densityWords.data()) : in->densityBytes.data();
    // Mode 8 goes from 10-bit values straight to the output.
    if (mode == 8)
      for (DWORD ch = 0; ch < CM_CHANNELS; ++ch)
        if (WORD* curve = wideLuts[t][ch])
          for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) curve[i] = static_cast<WORD>(std::min(i, kTenBitTop));
    for (DWORD ch = 0; ch < 3; ++ch)
      if (WORD* table3 = boost[t][ch])
        for (DWORD i = 0; i < CM_BOOST_ENTRIES; ++i) table3[i] = static_cast<WORD>(i / 4);
  }
  FillDensityCurves(curves);
  *special = (flags & kFlagSpecial) ? CM_SPECIAL_LIMITS : 0;
  return TRUE;
}

void EndSetup(DWORD*) {}

template <DWORD Count>
DWORD ObjectCount(DWORD* instance, const char*, DWORD) {
  return Find(instance) != nullptr ? Count : 0;
}

struct ObjectRecord {
  DWORD id, useOwn, source, v300, v600, v1200, vOther;
};
// Fine lines and small text of their own, and a size class of small graphics.
constexpr ObjectRecord kRecords[] = {
    {0x8101, 1, 0, 8, 12, 24, 16},
    {0x8201, 0, 1, 4, 6, 12, 8},
    {0x0100, 1, 2, 10, 20, 40, 30},
};

BOOL ObjectRecordAt(DWORD* instance, const char*, DWORD, DWORD k, DWORD* id, DWORD* useOwn, DWORD* source, DWORD* v300,
                    DWORD* v600, DWORD* v1200, DWORD* vOther) {
  if (Find(instance) == nullptr || k < 1 || k > 3) return FALSE;
  const ObjectRecord& r = kRecords[k - 1];
  *id = r.id;
  *useOwn = r.useOwn;
  *source = r.source;
  *v300 = r.v300;
  *v600 = r.v600;
  *v1200 = r.v1200;
  *vOther = r.vOther;
  return TRUE;
}

template <typename F>
PFN_CmiEntry Slot(F f) {
  return reinterpret_cast<PFN_CmiEntry>(f);
}

const ColourModuleEntryTable* LutTable(LONG level) {
  static const ColourModuleEntryTable kTables[7] = {
      {{Slot(Release), Slot(Open), Slot(Build1)}},
      {{Slot(Release), Slot(Open), Slot(Build2)}},
      {{Slot(Release), Slot(Open), Slot(Build3)}},
      {{Slot(Release), Slot(Open), Slot(Build4)}},
      {{Slot(Release), Slot(Open), Slot(Build5)}},
      {{Slot(Release), Slot(Open), Slot(EndSetup), Slot(BuildCalibrated<6>), Slot(ObjectCount<2>),
        Slot(ObjectRecordAt)}},
      {{Slot(Release), Slot(Open), Slot(EndSetup), Slot(BuildCalibrated<7>), Slot(ObjectCount<3>),
        Slot(ObjectRecordAt)}},
  };
  return level >= 1 && level <= CMI_MAX_LEVEL_LUT ? &kTables[level - 1] : nullptr;
}

}  // namespace

XL_EXPORT LONG CMI_GetLevelInfo(const char* modelName, DWORD pdlKind, DWORD kind, const char* driverDirectory) {
  if (kind == CMI_KIND_HALFTONE) return CMI_HalftoneLevelInfo(modelName, pdlKind, kind, driverDirectory);
  if (kind == CMI_KIND_ICC) return CMI_IccLevelInfo(modelName, pdlKind, kind, driverDirectory);
  if (modelName == nullptr || kind != CMI_KIND_LUT) return 0;
  for (const ModelLevel& m : kModels)
    if (std::strcmp(m.model, modelName) == 0) return m.level;
  return 0;
}

XL_EXPORT const ColourModuleEntryTable* CMI_GetEntryPoint(DWORD kind, LONG level) {
  if (kind == CMI_KIND_HALFTONE) return CMI_HalftoneEntryPoint(kind, level);
  if (kind == CMI_KIND_ICC) return CMI_IccEntryPoint(kind, level);
  return kind == CMI_KIND_LUT ? LutTable(level) : nullptr;
}
