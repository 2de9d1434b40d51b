// Info values and feature flags of a description.
#include "config/qmd/qmd_query.h"

#include <cstring>

namespace {

// 40 bytes hold the largest value, the ten DWORDs of PutBox; a longer info value needs a larger
// array here.
struct InfoValue {
  DWORD size;
  BYTE bytes[40];
};

// Stores the low byte first whatever the host's byte order: 0x0102 becomes 02 01.
void Put16(InfoValue& v, WORD x) {
  v.size = 2;
  v.bytes[0] = static_cast<BYTE>(x);
  v.bytes[1] = static_cast<BYTE>(x >> 8);
}

// n may be at most 10, or the bytes run past the array. Low byte first again: with x[1] =
// 0x11223344, bytes 4 to 7 become 44 33 22 11.
void Put32s(InfoValue& v, const DWORD* x, int n) {
  v.size = static_cast<DWORD>(4 * n);
  for (int i = 0; i < n; ++i) {
    for (int b = 0; b < 4; ++b) v.bytes[4 * i + b] = static_cast<BYTE>(x[i] >> (8 * b));
  }
}

// The order of the words is the layout callers receive: base at byte 0, margins at 8, minimum size
// at 24, maximum size at 32.
void PutBox(InfoValue& v, const PaperSizeBox& box) {
  const DWORD words[10] = {box.base.a,         box.base.b,           box.minMargins.left,
                           box.minMargins.top, box.minMargins.right, box.minMargins.bottom,
                           box.minSize.a,      box.minSize.b,        box.maxSize.a,
                           box.maxSize.b};
  Put32s(v, words, 10);
}

// The value of an info kind; FALSE for kinds without one. `available` is FALSE when the kind
// exists but the description lacks what it names (its size is still known).
BOOL InfoOf(const PrinterDescription* d, DWORD kind, InfoValue& v, BOOL& available) {
  const DeviceSection& s = d->device;
  const GeneralSection& g = d->general;
  // Only the first custom size is ever reported. With an empty list the zeroed kEmpty takes its
  // place, so the cases below can still set the value's size without touching a missing item.
  const PaperSizeBox* first = s.customSizes.count > 0 ? &s.customSizes.items[0] : nullptr;
  static const PaperSizeBox kEmpty = {};
  const PaperSizeBox& box = first != nullptr ? *first : kEmpty;
  available = TRUE;
  switch (kind) {
    case 1: Put16(v, s.defaultPaper); return TRUE;
    case 2:
      PutBox(v, box);
      // Set after the value is built: a size query for this kind answers 40 even when there is no
      // custom size, while a request for the data fails.
      available = first != nullptr;
      return TRUE;
    case 4: Put16(v, s.numbers122[2]); return TRUE;
    case 5: Put16(v, s.bins.count); return TRUE;
    case 6: Put16(v, s.memoryOptionKind); return TRUE;
    case 7: Put16(v, s.colorProfile); return TRUE;
    case 8: Put16(v, s.colorScope); return TRUE;
    case 9: Put16(v, s.units.finisherUnits.count); return TRUE;
    // Kinds 10 and 11 read the entry at index 2 of the languages, kinds 12 and 13 the one at index
    // 0.
    case 10: Put32s(v, &g.languages[2].kind, 1); return TRUE;
    case 11: Put32s(v, &g.languages[2].level, 1); return TRUE;
    case 12: Put32s(v, &g.languages[0].kind, 1); return TRUE;
    case 13: Put32s(v, &g.languages[0].level, 1); return TRUE;
    case 14: Put32s(v, &s.pair120[0], 1); return TRUE;
    case 15: Put16(v, s.customSizes.count); return TRUE;
    case 16: {
      const DWORD w[4] = {box.minMargins.left, box.minMargins.top, box.minMargins.right, box.minMargins.bottom};
      Put32s(v, w, 4);
      available = first != nullptr;
      return TRUE;
    }
    case 17: {
      const DWORD w[2] = {box.minSize.a, box.minSize.b};
      Put32s(v, w, 2);
      available = first != nullptr;
      return TRUE;
    }
    case 18: {
      const DWORD w[2] = {box.maxSize.a, box.maxSize.b};
      Put32s(v, w, 2);
      available = first != nullptr;
      return TRUE;
    }
    default: return FALSE;  // kind 3 and unknown kinds
  }
}

// The needed size is written before the buffer is looked at, so a caller whose buffer is too small
// still learns it: kind 2 with 16 bytes sets *needed to 40 and returns FALSE. For a rejected kind
// *needed is left untouched.
BOOL AnswerInfo(const PrinterDescription* d, DWORD kind, DWORD maxKind, void* buffer, DWORD size, DWORD* needed) {
  if (d == nullptr || kind == 0 || kind > maxKind) return FALSE;
  InfoValue v = {};
  BOOL available = TRUE;
  if (!InfoOf(d, kind, v, available)) return FALSE;
  if (needed != nullptr) *needed = v.size;
  if (buffer == nullptr) return TRUE;  // size query
  if (size < v.size || !available) return FALSE;
  std::memcpy(buffer, v.bytes, v.size);
  return TRUE;
}

}  // namespace

// The same answers as QMD_GetInfo, cut off after kind 2.
BOOL QMD_GetBasicInfo(const PrinterDescription* d, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
  return AnswerInfo(d, kind, 2, buffer, size, needed);
}

BOOL QMD_GetInfo(const PrinterDescription* d, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
  return AnswerInfo(d, kind, 18, buffer, size, needed);
}

// Reduces a stored state to 0 or 1, so states such as 1 and 2 can't be told apart here. On a bad
// argument *value is not written.
BOOL QMD_GetFeature(const PrinterDescription* d, DWORD flag, DWORD* value) {
  if (value == nullptr || d == nullptr || flag < 1 || flag > 32) return FALSE;
  const DeviceSection& s = d->device;
  DWORD field = 0;
  if (flag >= 6 && flag <= 16) {
    // Flags 6 to 16 map to states[0] to states[10].
    field = s.finishing.states[flag - 6];
  } else if (flag >= 23 && flag <= 28) {
    // Flag 23 has a field of its own; 24 to 28 map to states19E[0] to states19E[4].
    field = flag == 23 ? s.state19D : s.states19E[flag - 24];
  } else {
    switch (flag) {
      case 1: field = s.flag11F; break;
      case 2: field = s.colorState; break;
      case 3: field = s.qualities.flag; break;
      case 4: field = s.layouts.flag; break;
      case 5: field = s.finishingState; break;
      case 17: field = s.media.flag; break;
      case 18: field = s.halftones.flag; break;
      case 19: field = s.objects.flag; break;
      // The subtraction gives index 5.
      case 20: field = s.misc182[0x187 - 0x182]; break;
      case 21: field = s.units.list18A.flag; break;
      case 22: field = s.units.finisherUnits.flag; break;
      case 29: field = s.memory.flag; break;
      case 30: field = s.switchesA.flag; break;
      case 31: field = s.switchesB.flag; break;
      case 32: field = s.names.flag; break;
      default: break;
    }
  }
  *value = field != 0 ? 1 : 0;
  return TRUE;
}
