// The two export records of a screen. Every field is written byte by byte, little-endian; the
// size an export answers without a buffer is the size of the whole record it writes.
//
// Multi-plane record: u32 1, u32 16 (header size), u32 planes, u32 1, then per plane: u32 record
// size (28 + data rounded up to 4), u32 1, u32 bits per pixel, u32 threshold width, u32 cell
// bytes, u32 width, u32 height, then the thresholds row by row, each cell's together.
//
// Matrix record: u16 planes, u16 N, u16 N, then the thresholds as bytes.
#include <cstring>

#include "colour/halftone/halftone_engine.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"

namespace {

constexpr DWORD kScreensHeaderBytes = 16;
constexpr DWORD kPlaneHeaderBytes = 28;
constexpr DWORD kRecordVersion = 1;
constexpr DWORD kSolidCells = 16;
constexpr DWORD kMatrixHeaderBytes = 6;
constexpr DWORD kMatrixModeAsHeld = 1;
constexpr BYTE kInvertBase = 254;
constexpr DWORD kWideScale = 4;

void PutU32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

void PutU16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

bool IsSolid(const HtScreen* s) { return (s->Params.ScreenSelector & HT_SEL_SOLID) != 0; }

// Loads a screen not used yet; false for a screen that has nothing to export.
bool Exportable(HtScreen* s) {
  if (s == nullptr || HT_IsDiffusion(s)) return false;
  if (s->State == 0) HT_LoadScreen(s);
  return IsSolid(s) || (s->MatrixData != nullptr && s->MatrixSize != 0);
}

DWORD Element(const HtScreen* s, SIZE_T index) {
  if (HT_IsWide(s)) return static_cast<const WORD*>(s->MatrixData)[index];
  return static_cast<const BYTE*>(s->MatrixData)[index];
}

// Source cell of output cell (r, c) of an n x n plane turned by rotation.
void RotatedSource(DWORD rotation, DWORD n, DWORD r, DWORD c, DWORD* sr, DWORD* sc) {
  switch (rotation) {
    case 1:
      *sr = n - 1 - c;
      *sc = r;
      return;
    case 2:
      *sr = n - 1 - r;
      *sc = n - 1 - c;
      return;
    case 3:
      *sr = c;
      *sc = n - 1 - r;
      return;
    default:
      *sr = r;
      *sc = c;
      return;
  }
}

struct PlaneLayout {
  DWORD size;
  DWORD offset;
  DWORD recordBytes;
};

}  // namespace

LONG HT_ExportScreens(HalftoneEngine* engine, BYTE* buffer, DWORD rotation, DWORD, DWORD objectId) {
  HtScreen* s = HT_ScreenOfObject(engine, objectId);
  if (!Exportable(s)) return -1;
  const DWORD planes = HT_PlaneCount(s);
  const DWORD bits = HT_BitsOfSelector(s->Params.ScreenSelector);
  const DWORD layers = HT_LayersOfBits(bits);
  const DWORD elementBytes = (s->OutputBits + 7) / 8;
  const DWORD cellBytes = elementBytes * layers;
  PlaneLayout layout[HT_MAX_PLANES] = {};
  ULONGLONG total = kScreensHeaderBytes;
  for (DWORD p = 0; p < planes; ++p) {
    if (IsSolid(s)) {
      layout[p].size = kSolidCells;
    } else {
      HT_PlaneMatrixOf(s, p, &layout[p].size, &layout[p].offset);
    }
    const ULONGLONG data = static_cast<ULONGLONG>(layout[p].size) * cellBytes * layout[p].size;
    layout[p].recordBytes = static_cast<DWORD>(kPlaneHeaderBytes + ((data + 3) & ~3ull));
    total += layout[p].recordBytes;
  }
  if (total > 0x7FFFFFFF) return -1;
  if (buffer == nullptr) return static_cast<LONG>(total);
  PutU32(buffer, kRecordVersion);
  PutU32(buffer + 4, kScreensHeaderBytes);
  PutU32(buffer + 8, planes);
  PutU32(buffer + 12, kRecordVersion);
  BYTE* out = buffer + kScreensHeaderBytes;
  for (DWORD p = 0; p < planes; ++p) {
    const DWORD n = layout[p].size;
    PutU32(out, layout[p].recordBytes);
    PutU32(out + 4, kRecordVersion);
    PutU32(out + 8, bits);
    PutU32(out + 12, s->OutputBits);
    PutU32(out + 16, cellBytes);
    PutU32(out + 20, n);
    PutU32(out + 24, n);
    BYTE* data = out + kPlaneHeaderBytes;
    std::memset(data, 0, layout[p].recordBytes - kPlaneHeaderBytes);
    if (!IsSolid(s)) {
      for (DWORD r = 0; r < n; ++r) {
        for (DWORD c = 0; c < n; ++c) {
          DWORD sr = 0, sc = 0;
          RotatedSource(rotation, n, r, c, &sr, &sc);
          const SIZE_T from = layout[p].offset + (static_cast<SIZE_T>(sr) * n + sc) * layers;
          for (DWORD l = 0; l < layers; ++l) {
            DWORD v = Element(s, from + l);
            if (elementBytes == 1 && HT_IsWide(s)) v /= kWideScale;
            if (elementBytes == 2) {
              PutU16(data, v);
            } else {
              *data = static_cast<BYTE>(v);
            }
            data += elementBytes;
          }
        }
      }
    }
    out += layout[p].recordBytes;
  }
  return 0;
}

LONG HT_ExportMatrix(HalftoneEngine* engine, BYTE* buffer, DWORD mode, DWORD objectType) {
  if (engine == nullptr) return -1;
  HtScreen* s = engine->Screens[(objectType & HT_OBJECT_TYPE_MASK) % HT_OBJECT_TYPES];
  if (!Exportable(s)) return -1;
  const bool asHeld = mode == kMatrixModeAsHeld;
  const bool colour = HT_PlaneCount(s) == 4;
  const DWORD layers = HT_LayersOfBits(HT_BitsOfSelector(s->Params.ScreenSelector));
  DWORD n = 0;
  DWORD planes = 0;
  if (IsSolid(s)) {
    n = (s->Params.ScreenSelector & HT_SEL_SOLID16) != 0 ? 16 : 8;
    planes = asHeld ? 4 : colour ? 3 : 1;
  } else if (s->MatrixSize < 0) {
    DWORD sizes[HT_MAX_PLANES];
    for (DWORD p = 0; p < HT_MAX_PLANES; ++p) sizes[p] = s->PlaneMatrices[p].Width;
    n = HT_CommonTileSize(sizes);
    planes = asHeld ? 4 : 3;
  } else {
    n = static_cast<DWORD>(s->MatrixSize);
    // As held, a gray screen has one plane to give.
    planes = asHeld ? (colour ? 4 : 1) : colour ? 3 : 1;
  }
  if (n == 0) return -1;
  const SIZE_T planeBytes = static_cast<SIZE_T>(layers) * n * n;
  const SIZE_T total = kMatrixHeaderBytes + planes * planeBytes;
  if (buffer == nullptr) return static_cast<LONG>(total);
  PutU16(buffer, planes);
  PutU16(buffer + 2, n);
  PutU16(buffer + 4, n);
  BYTE* out = buffer + kMatrixHeaderBytes;
  if (IsSolid(s)) {
    std::memset(out, asHeld ? 0 : kInvertBase, planes * planeBytes);
    return 0;
  }
  // Separate plane matrices are combined into one common tile first.
  void* tile = nullptr;
  const void* held = s->MatrixData;
  const DWORD elementBytes = HT_IsWide(s) ? 2 : 1;
  if (s->MatrixSize < 0) {
    const void* matrices[HT_MAX_PLANES];
    DWORD sizes[HT_MAX_PLANES];
    for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
      matrices[p] =
          static_cast<const BYTE*>(s->MatrixData) + static_cast<SIZE_T>(s->PlaneMatrices[p].Offset) * elementBytes;
      sizes[p] = s->PlaneMatrices[p].Width;
    }
    tile = HT_BuildCommonTile(nullptr, 0, layers, elementBytes, matrices, sizes);
    if (tile == nullptr) return -1;
    held = tile;
  }
  auto element = [&](SIZE_T i) -> BYTE {
    if (elementBytes == 2) return static_cast<BYTE>(static_cast<const WORD*>(held)[i] / kWideScale);
    return static_cast<const BYTE*>(held)[i];
  };
  for (DWORD p = 0; p < planes; ++p) {
    const SIZE_T from = asHeld ? p * planeBytes : 0;
    for (SIZE_T i = 0; i < planeBytes; ++i) {
      const BYTE t = element(from + i);
      *out++ = asHeld ? t : static_cast<BYTE>(kInvertBase - t);
    }
  }
  if (tile != nullptr) HeapFree(DDI_DriverHeap(), 0, tile);
  return 0;
}
