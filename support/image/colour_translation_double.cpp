/*
 * Installs a fake translation object in the PDL module state, so that colour code under test calls
 * the functions here through a table of entries. Each entry finds the log through the object it is
 * given, notes the call there and answers by the rules of the header. The destructors put back the
 * pointers saved at construction, so nested doubles or overrides must end in reverse order.
 */
#include "support/image/colour_translation_double.h"

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/state/pdl_state.h"

namespace imgtest {

namespace {

// Its entry table first, as the callers read it word by word.
struct Object {
  // The position is the contract: callers pick a function by its index, so the order set in the
  // constructor must not change.
  PFN entries[6];
  TranslationLog* log;
};

TranslationLog* LogOf(void* self) { return static_cast<Object*>(self)->log; }

void Release(void*) {}
BOOL MapArray(void* self, BYTE* triples, DWORD count) {
  TranslationLog* log = LogOf(self);
  ++log->arrayCalls;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* t = triples + 3 * i;
    // The mark is bit 24, just above the colour: bytes 1, 2, 3 are logged as 0x1030201. Logging
    // runs first because the second loop overwrites the triples.
    log->asked.push_back((t[0] | (t[1] << 8) | (static_cast<ULONG>(t[2]) << 16)) | kAskedByArray);
  }
  // A refused call is still counted and logged, but its triples stay as they were.
  if (log->arrayFails) return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    BYTE* t = triples + 3 * i;
    // Bytes 1, 2, 3 enter as 0x030201 and leave as 254, 2, 252.
    const ULONG c = TranslateArray(t[0] | (t[1] << 8) | (static_cast<ULONG>(t[2]) << 16));
    t[0] = static_cast<BYTE>(c);
    t[1] = static_cast<BYTE>(c >> 8);
    t[2] = static_cast<BYTE>(c >> 16);
  }
  return TRUE;
}
ULONG MapOne(void* self, ULONG color) {
  TranslationLog* log = LogOf(self);
  ++log->oneCalls;
  log->asked.push_back(color);
  return TranslateOne(color);
}
void MapColours(void* self, ULONG* colours, DWORD count) {
  // Going through MapOne raises oneCalls once per colour.
  for (DWORD i = 0; i < count; ++i) colours[i] = MapOne(self, colours[i]);
}
BOOL Active(void* self) { return LogOf(self)->active ? TRUE : FALSE; }
BOOL Setup(void* self, PVOID matching, PVOID callerObject, DWORD objectClass, LONG mode) {
  LogOf(self)->setups.push_back(TranslationSetup{matching, callerObject, objectClass, mode});
  return TRUE;
}

// One value shared by every override, because CallClass gets only the PDEV; the last one set is
// answered.
ULONG g_class = 1;
ULONG CallClass(PDEV*) { return g_class; }

}  // namespace

ColourTranslationDouble::ColourTranslationDouble(PDEV* pdev) : object_(nullptr), pdev_(pdev) {
  auto* o = new Object{};
  o->entries[0] = AsEntry(&Release);
  o->entries[1] = AsEntry(&MapArray);
  o->entries[2] = AsEntry(&MapOne);
  o->entries[3] = AsEntry(&Active);
  o->entries[4] = AsEntry(&Setup);
  o->entries[5] = AsEntry(&MapColours);
  o->log = &log;
  object_ = o;
  PdlModuleState* s = PDL_State(pdev);
  previous_ = s->colors.colorTranslation;
  s->colors.colorTranslation = object_;
}

ColourTranslationDouble::~ColourTranslationDouble() {
  PDL_State(pdev_)->colors.colorTranslation = previous_;
  delete static_cast<Object*>(object_);
}

PVOID ColourTranslationDouble::object() { return object_; }

void ColourTranslationDouble::DropColoursEntry() { static_cast<Object*>(object_)->entries[5] = nullptr; }

ObjectClassOverride::ObjectClassOverride(PDEV* pdev, ULONG objectClass)
    : pdev_(pdev), previous_(pdev->services.svc.pfnGetCallClass) {
  g_class = objectClass;
  pdev->services.svc.pfnGetCallClass = &CallClass;
}

ObjectClassOverride::~ObjectClassOverride() { pdev_->services.svc.pfnGetCallClass = previous_; }

void ObjectClassOverride::Set(ULONG objectClass) { g_class = objectClass; }

}  // namespace imgtest
