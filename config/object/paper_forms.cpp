// Spooler forms in the paper list. A form qualifies when it is portrait (or turned to portrait
// when the module asks for it), its margins fit the description's first custom-size range and
// its size lies within that range; the marks are kept in the forms buffer itself.
#include <cstring>

#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "config/object/paper_forms.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "plat/spooler.h"

namespace {

// Loads the printer's spooler forms into the object's buffer, marks in place those that fit the
// description's first custom-size range, and turns the marked ones into paper records.
// DM_QualifyForms must run first: its count of qualifying forms sizes the list, and the other two
// functions read the same buffer through the FormQualification it fills. That structure only
// borrows the buffer, so it is valid until the object's forms are reset. The marks share the Flags
// field with the spooler's own FORM_BUILTIN bit.
inline constexpr DWORD kFormUsable = 0x10000000;
inline constexpr DWORD kFormTurned = 0x20000000;
// Form measures are thousandths of a millimetre and the test is strict, so a margin of exactly
// 50000 (50 mm) still passes.
inline constexpr LONG kMarginLimit = 50001;

FORM_INFO_1W* Forms(const FormQualification* q) { return reinterpret_cast<FORM_INFO_1W*>(const_cast<BYTE*>(q->forms)); }

// Counts only the leading run of built-in forms. Callers loop from here without testing
// FORM_BUILTIN again; when all forms are built-in the result equals count and their loops do not
// run.
WORD FirstUserForm(const FormQualification* q) {
  WORD i = 0;
  while (i < q->count && (Forms(q)[i].Flags & FORM_BUILTIN)) ++i;
  return i;
}

void Swap(LONG& a, LONG& b) {
  LONG t = a;
  a = b;
  b = t;
}

// Transposes the form, so the left margin becomes the top one; a second call restores the
// original.
void Turn(FORM_INFO_1W& form) {
  Swap(form.Size.cx, form.Size.cy);
  Swap(form.ImageableArea.left, form.ImageableArea.top);
  Swap(form.ImageableArea.right, form.ImageableArea.bottom);
}

// Converts to tenths of a millimetre, rounding halves up: 1250 gives (125 + 5) / 10 = 13, 1249
// gives 12.
LONG Tenths(LONG thousandths) { return (thousandths / 10 + 5) / 10; }

}  // namespace

// FALSE comes back only when loading the forms fails. Without a description or custom-size range
// the count and buffer are still set, so built-in names stay available although no form qualifies.
BOOL DM_QualifyForms(ConfigObject* o, FormQualification* out) {
  *out = {};
  if (CFG_PrinterHasNoForms(o)) return TRUE;
  if (!DM_LoadForms(o)) return FALSE;
  out->count = static_cast<WORD>(o->formsCount > 0xFFFF ? 0xFFFF : o->formsCount);
  out->forms = o->forms;
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (d == nullptr || d->device.customSizes.count == 0) return TRUE;
  // Description sizes are scaled by 100 to the unit of the forms: 2100 becomes 210000.
  const PaperSizeBox& range = d->device.customSizes.items[0];
  const LONG described[4] = {
      static_cast<LONG>(range.minMargins.left) * 100, static_cast<LONG>(range.minMargins.top) * 100,
      static_cast<LONG>(range.minMargins.right) * 100, static_cast<LONG>(range.minMargins.bottom) * 100};
  // The module's limits, where it gives them, decide which forms qualify; the area a form is
  // given stays the printer's own margins.
  LONG margins[4] = {described[0], described[1], described[2], described[3]};
  if (o->formSizeMode == 1)
    for (int i = 0; i < 4; ++i) margins[i] = static_cast<LONG>(o->formSizeLimits[i]);
  const LONG minW = static_cast<LONG>(range.minSize.a) * 100, minL = static_cast<LONG>(range.minSize.b) * 100;
  const LONG maxW = static_cast<LONG>(range.maxSize.a) * 100, maxL = static_cast<LONG>(range.maxSize.b) * 100;
  FORM_INFO_1W* forms = Forms(out);
  for (WORD i = FirstUserForm(out); i < out->count; ++i) {
    FORM_INFO_1W& f = forms[i];
    // The count restarts at zero on each call, so forms marked usable earlier are counted again,
    // but not turned or given a new area a second time.
    if (f.Flags & (kFormUsable | kFormTurned)) {
      if (f.Flags & kFormUsable) ++out->qualifying;
      continue;  // marked by an earlier pass over the same buffer
    }
    if ((o->moduleFlags & 4) && f.Size.cx > f.Size.cy) {
      f.Flags |= kFormTurned;
      Turn(f);
    }
    // Read after the possible turn. ImageableArea holds edges, not margins: width 210000 with
    // right edge 205000 leaves a right margin of 5000.
    const LONG w = f.Size.cx, l = f.Size.cy;
    const LONG fm[4] = {f.ImageableArea.left, f.ImageableArea.top, w - f.ImageableArea.right,
                        l - f.ImageableArea.bottom};
    bool fits = w <= l;
    for (int m = 0; m < 4 && fits; ++m) fits = fm[m] >= margins[m] && fm[m] < kMarginLimit;
    fits = fits && minW <= w && w <= maxW && minL <= l && l <= maxL;
    if (!fits) continue;
    f.Flags |= kFormUsable;
    ++out->qualifying;
    if (o->moduleFlags & 8) {
      f.ImageableArea = {described[0], described[1], w - described[2], l - described[3]};
    }
    // Must follow the area replacement, which is laid out for portrait and is transposed along
    // with the size. Clearing the mark keeps PAPERREC_FORM_TURNED off the record.
    if ((f.Flags & kFormTurned) && o->creationMode == 2) {
      Turn(f);
      f.Flags &= ~kFormTurned;
    }
  }
  return TRUE;
}

// An id of zero, one past the buffer, a user form or a nameless form leaves the record as it was.
void DM_NameFromBuiltInForm(ConfigObject* o, const FormQualification* q, WORD paperId, PaperRecord* record) {
  if (paperId == 0 || paperId > q->count) return;
  const FORM_INFO_1W& form = Forms(q)[paperId - 1];
  if (!(form.Flags & FORM_BUILTIN) || form.pName == nullptr) return;
  std::memset(record->secondName, 0, sizeof record->secondName);
  for (int i = 0; i < 31 && form.pName[i] != 0; ++i) record->secondName[i] = form.pName[i];
  if (!(o->moduleFlags & 1)) std::memcpy(record->name, record->secondName, sizeof record->name);
}

void DM_AddFormPapers(ConfigObject* o, const FormQualification* q, PaperRecord* first, DWORD room,
                      const PaperEntry* userPaper) {
  const DWORD base = DM_PaperCapFlags(userPaper);
  DWORD id = o->formPaperIdFirst;
  DWORD written = 0;
  const FORM_INFO_1W* forms = Forms(q);
  for (WORD i = FirstUserForm(q); i < q->count; ++i) {
    const FORM_INFO_1W& f = forms[i];
    if (f.Flags & kFormUsable) {
      // The caller allocated exactly this many records for forms, so the bound protects the rest
      // of the list.
      if (written == room) break;
      PaperRecord& r = first[written++];
      // Form records share the user-defined kind; only paperId tells them apart.
      r.kind = kUserDefinedPaperId;
      r.paperId = static_cast<SHORT>(id);
      std::memset(r.name, 0, sizeof r.name);
      for (int c = 0; c < 31 && f.pName != nullptr && f.pName[c] != 0; ++c) r.name[c] = f.pName[c];
      r.width = Tenths(f.Size.cx);
      r.length = Tenths(f.Size.cy);
      r.area[0] = Tenths(f.ImageableArea.left);
      r.area[1] = Tenths(f.ImageableArea.top);
      r.area[2] = Tenths(f.ImageableArea.right);
      r.area[3] = Tenths(f.ImageableArea.bottom);
      r.flags = base | ((f.Flags & kFormTurned) ? PAPERREC_FORM_TURNED : 0);
      ++id;
    } else if (f.Flags == 0) {
      ++id;  // a user form that does not fit still takes its paper id
    }
  }
}
