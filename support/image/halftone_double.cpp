/*
 * Replaces the PDEV's query service so that a request for the gray halftone interface yields a
 * fresh fake object. Begin stores the geometry and palette in that object, and Convert and
 * HalftoneRow then use them to turn source rows into one-bit rows. Calls are recorded in the log
 * of the double, which all its objects share, so they must not be used after it ends. Query finds
 * the double through a global, so only one can serve at a time.
 */
#include "support/image/halftone_double.h"

#include <cstring>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/colour/xl_halftone.h"

namespace imgtest {

namespace {

HalftoneDouble* g_double = nullptr;
BOOL (*g_previous)(PDEV*, ULONG, PVOID*) = nullptr;

// The object: its entry table first, as the callers read it word by word.
struct Object {
  PFN entries[10];
  HalftoneLog* log;
  DWORD bits, sourceWidth, destinationWidth, paletteCount;
  // A copy, so the source's palette need not outlive Begin.
  ULONG palette[256];
};

Object* Self(void* self) { return static_cast<Object*>(self); }

void Release(void* self) {
  ++Self(self)->log->released;
  delete Self(self);
}
BOOL SelectScreen(void* self, DWORD screen, DWORD) {
  Self(self)->log->screen = screen;
  return TRUE;
}
BOOL Begin(void* self, const HalftoneSource* source, DWORD bits, DWORD sourceWidth, DWORD destinationWidth, DWORD) {
  Object* o = Self(self);
  // Refusal comes before the count, so begun holds accepted sources only.
  if (o->log->refuse || source == nullptr) return FALSE;
  ++o->log->begun;
  o->log->bits = o->bits = bits;
  o->log->sourceWidth = o->sourceWidth = sourceWidth;
  o->log->destinationWidth = o->destinationWidth = destinationWidth;
  o->log->colorKind = source->colorKind;
  o->log->identity = source->identity;
  // Without a palette the count is 0, and SourceGray then answers 0 for every indexed pixel.
  o->paletteCount = source->palette != nullptr ? (source->paletteCount < 256 ? source->paletteCount : 256) : 0;
  if (o->paletteCount != 0) std::memcpy(o->palette, source->palette, 4 * static_cast<size_t>(o->paletteCount));
  return TRUE;
}
BOOL End(void* self) {
  ++Self(self)->log->ended;
  return TRUE;
}
PFN SelectRows(void*, DWORD, DWORD) { return nullptr; }

unsigned SourceGray(const Object* o, const BYTE* row, DWORD x) {
  // The first byte is red, with weight 30: bytes 10, 20, 30 give 1810 / 100 = 18.
  if (o->bits == 24) return GrayOf(row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<ULONG>(row[3 * x + 2]) << 16));
  const size_t bit = static_cast<size_t>(x) * o->bits;
  // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte 1, shift
  // 0, mask 15, so the low half of the second byte.
  const DWORD index = o->bits == 8 ? row[x] : (row[bit / 8] >> (8 - o->bits - bit % 8)) & ((1u << o->bits) - 1);
  return index < o->paletteCount ? GrayOf(o->palette[index]) : 0;
}

LONG Convert(void* self, const BYTE* source, const BYTE*, BYTE* destination, DWORD x, DWORD y) {
  const Object* o = Self(self);
  o->log->rows.push_back(POINTL{static_cast<LONG>(x), static_cast<LONG>(y)});
  const DWORD bytes = (o->destinationWidth + 7) / 8;
  // Ink bits are only ORed in below, so the row has to start clear.
  std::memset(destination, 0, bytes);
  for (DWORD X = 0; X < o->destinationWidth; ++X) {
    // The product is taken in 64 bits so that wide rows cannot overflow it. From 3 pixels to 6, X
    // = 5 reads 15 / 6 = 2, the last source pixel.
    const DWORD from = static_cast<DWORD>(static_cast<unsigned long long>(X) * o->sourceWidth / o->destinationWidth);
    // The screen follows the page position, so a piece starting at another x or y continues the
    // same pattern.
    if (HalftoneInk(SourceGray(o, source, from), static_cast<LONG>(x + X), static_cast<LONG>(y)))
      destination[X / 8] |= static_cast<BYTE>(0x80 >> (X % 8));
  }
  return static_cast<LONG>(bytes);
}

// Entry 6: the same rule, for the pattern code's rows.
BOOL HalftoneRow(void* self, const BYTE* source, BYTE* destination, DWORD x, DWORD y) {
  // Rows converted here reach log.rows as well.
  Convert(self, source, nullptr, destination, x, y);
  return TRUE;
}

BOOL Query(PDEV* pdev, ULONG number, PVOID* object);

}  // namespace

HalftoneDouble::HalftoneDouble(PDEV* pdev) : pdev_(pdev), previous_(pdev->services.svc.pfnQueryInterface) {
  g_double = this;
  g_previous = previous_;
  pdev->services.svc.pfnQueryInterface = &Query;
}

HalftoneDouble::~HalftoneDouble() {
  pdev_->services.svc.pfnQueryInterface = previous_;
  // With no double set, Query passes every request on to the previous service.
  g_double = nullptr;
}

namespace {

BOOL Query(PDEV* pdev, ULONG number, PVOID* object) {
  if (number != QIF_GRAY_HALFTONE || g_double == nullptr) return g_previous != nullptr && g_previous(pdev, number, object);
  // Zeroed, so entries 7 to 9 stay null. The caller owns the object until it calls Release, which
  // deletes it.
  auto* o = new Object{};
  o->entries[0] = AsEntry(&Release);
  o->entries[1] = AsEntry(&SelectScreen);
  o->entries[2] = AsEntry(&Begin);
  o->entries[3] = AsEntry(&End);
  o->entries[4] = AsEntry(&SelectRows);
  o->entries[5] = AsEntry(&Convert);
  o->entries[6] = AsEntry(&HalftoneRow);
  o->log = &g_double->log;
  ++o->log->objects;
  *object = o;
  return TRUE;
}

}  // namespace

}  // namespace imgtest
