// What a colour module offers its engines: a level of service per interface kind, and for that
// kind and level a table of entry points. Every entry takes the address of the engine's 32-bit
// instance word first, then (unless stated) the ANSI model name and the PDL kind widened to 32
// bits; what follows depends on the kind, the level and the slot. The open slot alone takes the
// driver directory in the PDL kind's place. An empty slot is skipped.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD CMI_KIND_HALFTONE = 1;
inline constexpr DWORD CMI_KIND_LUT = 2;
inline constexpr DWORD CMI_KIND_ICC = 3;

// Levels a module may report for each kind; anything else leaves the module unused.
inline constexpr LONG CMI_MAX_LEVEL_HALFTONE = 3;
inline constexpr LONG CMI_MAX_LEVEL_LUT = 7;
inline constexpr LONG CMI_MAX_LEVEL_ICC = 3;

inline constexpr DWORD CMI_ENTRY_SLOTS = 12;
inline constexpr DWORD CMI_DRIVER_DIRECTORY_CHARS = 260;

using PFN_CmiEntry = void (*)();

// Entry points of one kind and level, slot by slot; slots a level does not use are null. Each
// caller casts a slot to the signature that the kind and level give it.
struct ColourModuleEntryTable {
  PFN_CmiEntry Slots[CMI_ENTRY_SLOTS];
};

template <typename F>
inline F CMI_SlotAs(const ColourModuleEntryTable* table, DWORD slot) {
  return reinterpret_cast<F>(table->Slots[slot]);
}

// Exported names.
inline constexpr const char* CMI_GET_LEVEL_INFO = "CMI_GetLevelInfo";
inline constexpr const char* CMI_GET_ENTRY_POINT = "CMI_GetEntryPoint";

// (model name, PDL kind, interface kind, driver directory) -> level; below 1: no service.
using PFN_CMI_GetLevelInfo = LONG (*)(const char* modelName, DWORD pdlKind, DWORD kind, const char* driverDirectory);
// (interface kind, level) -> the entry table, or null.
using PFN_CMI_GetEntryPoint = const ColourModuleEntryTable* (*)(DWORD kind, LONG level);

// Slots common to every kind: release and open.
inline constexpr DWORD CMI_SLOT_RELEASE = 0;
inline constexpr DWORD CMI_SLOT_OPEN = 1;
using PFN_CMI_Release = void (*)(DWORD* instance);
// Open stores a non-zero instance word, or leaves it zero.
using PFN_CMI_Open = BOOL (*)(DWORD* instance, const char* modelName, const char* driverDirectory);
