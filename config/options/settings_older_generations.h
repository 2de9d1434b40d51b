// Settings streams written by older driver versions (0x300 to 0x4FF, 0x410 excepted). Each
// generation numbers its sections and fields in a layout of its own; its stream is read into a
// generation record and then converted into the current settings block.
#pragma once

#include "config/options/settings_stream_context.h"
#include "plat/basetypes.h"

// The generations, each by the lowest driver version it covers.
enum class SettingsGeneration : WORD {
  Current = 0,
  G300 = 0x300,
  G30A = 0x30A,
  G314 = 0x314,
  G31E = 0x31E,
  G328 = 0x328,
  G400 = 0x400,
  G40A = 0x40A,
  G414 = 0x414,
  G428 = 0x428,
  G432 = 0x432,
  G43C = 0x43C,
  G446 = 0x446,
  G45A = 0x45A,
};

// The generation whose reader takes a stream of this driver version; Current for the versions
// the current reader understands.
SettingsGeneration SettingsGenerationOf(WORD driverVersion);

// Which rendering-flag bits the parse folds into the image flags after reading this generation:
// bit 31 becomes the one-bit raster flag 0x4000, bit 30 the flag 0x8000 above it.
inline constexpr DWORD kRenderingFlagOneBitRaster = 0x80000000u;
inline constexpr DWORD kRenderingFlagCarriedHigh = 0x40000000u;
DWORD SettingsGenerationFoldMask(SettingsGeneration generation);

// One old item's slot: its width in bits and, for an array, its maximum count (0: a scalar).
// Width 0: the generation does not know the item.
struct OldSlot {
  BYTE bits;
  BYTE maxCount;
};
OldSlot OldSlotOf(SettingsGeneration generation, BYTE tag, BYTE id);

// Array slots of every generation; their elements live in the record's element pool.
inline constexpr int kOldMaxTag = 9;
inline constexpr int kOldMaxId = 44;
inline constexpr int kOldArraySlots = 18;
inline constexpr int kOldMaxElements = 100;

struct OldSettingsRecord {
  DWORD value[kOldMaxTag + 1][kOldMaxId + 1];  // scalars, cut to their slot's width
  DWORD elements[kOldArraySlots][kOldMaxElements];
};

// Element storage of an array slot, or null for a scalar or unknown item.
DWORD* OldArrayOf(OldSettingsRecord* record, BYTE tag, BYTE id);
const DWORD* OldArrayOf(const OldSettingsRecord* record, BYTE tag, BYTE id);

// Reads the module part (descriptor cursor on its type byte) into a zeroed record; the outcome
// is the context's status word, as for the current reader.
DWORD MDL_ReadOldSettings(SettingsGeneration generation, SettingsStreamContext* context, OldSettingsRecord* record);

// Writes every field the generation carries into the current block: the plain moves, then the
// rules of the values older generations encoded differently. Fields it does not carry stay.
void MDL_ConvertOldSettings(SettingsGeneration generation, const OldSettingsRecord* record, BYTE* block);
