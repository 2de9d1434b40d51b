// The renderer object of the raster path: an inner renderer (wrapping classes only), 37 entry
// points in slot order, the size of the class's state block and the block itself. The core
// reaches it word by word (entry n is word n), so the layout is fixed.
#pragma once

#include "contracts/device/renderer_entries.h"
#include "render/raster/renderer_factory.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "render/raster/module_record.h"
#include "render/raster/renderer_state.h"

struct PDEV;

// The renderer's slots under the entry names the core calls them by (slot n is entry n).
enum RendererSlot : DWORD {
  RND_SLOT_INNER = 0,
#define RND_SLOT_ROW(name, word) RND_SLOT_##name = RDR_ENTRY_##name,
  RDR_ENTRIES(RND_SLOT_ROW)
#undef RND_SLOT_ROW
};

inline constexpr DWORD RND_METHOD_COUNT = 37;

struct RendererObject {
  RendererObject* pInner;
  PFN apfnMethod[RND_METHOD_COUNT];  // apfnMethod[n - 1] is slot n
  ULONG_PTR cbState;
  RendererStateHead* pState;
};
static_assert(sizeof(RendererObject) == RDR_ENTRY_COUNT * sizeof(PFN));
static_assert(offsetof(RendererObject, apfnMethod) == RND_SLOT_INIT * sizeof(PFN));

// Mode flags read by the factory.
inline constexpr DWORD RND_MODE_CLASS_C = 0x100;
inline constexpr DWORD RND_MODE_CLASS_F = 0x200;
inline constexpr DWORD RND_MODE_CLASS_DE = 0x400;
inline constexpr DWORD RND_MODE_CLASS_A = 0x800;
inline constexpr DWORD RND_MODE_RECORD_COLOUR_USE = 0x08;
inline constexpr DWORD RND_MODE_NO_COLOUR_USE = 0x2F00000;
inline constexpr DWORD RND_MODE_CLASS_E = 0x40000000;

enum RendererClassId : DWORD {
  RND_CLASS_NONE = 0,
  RND_CLASS_A,
  RND_CLASS_B,
  RND_CLASS_C,
  RND_CLASS_D,
  RND_CLASS_E,
  RND_CLASS_F,
  RND_CLASS_COUNT,
};

// The class the mode flags choose, by the first rule that holds; none without a class bit.
RendererClassId Rnd_SelectClass(DWORD flMode);

// Init: the module record of the class's table for the mode flags, or none.
using PFN_RndInit = const RendererModuleRecord* (*)(PDEV*, DWORD flMode, const RendererModuleTable*);

// What a class contributes: its method table (slot 1 is its Init) and its state size. A class
// that wraps another (class B) builds on top of the inner object the factory made first.
struct RendererClass {
  void (*pfnBuild)(RendererObject* object);
  BOOL (*pfnWrap)(PDEV* pdev, RendererObject* object);  // none for classes that wrap nothing
};

// The class table the factory chooses from; a class not linked in has no entry and the factory
// refuses mode flags that choose it. Returns the entry it replaces.
const RendererClass* Rnd_RegisterClass(RendererClassId id, const RendererClass* cls);

// The PDEV's renderer object and its state head, none without one.
RendererObject* Rnd_Object(const PDEV* pdev);
RendererStateHead* Rnd_State(const PDEV* pdev);
// The PDEV behind a surface the engine passes (its device PDEV handle), none when it has none.
PDEV* Rnd_PdevOfSurface(const SURFOBJ* pso);

// Slot n of an object (1..37), none outside.
PFN Rnd_Method(const RendererObject* object, DWORD iSlot);
