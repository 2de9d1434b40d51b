// Forms: the built-in ones in their usual order, then the server's user forms.
#include <cstring>

#include "platform/spooler/spooler_state.h"

using namespace xlspl;

// Keeps the server's user forms and lists them after the built-in ones. A user form is split over
// two vectors, its record in userForms and its name in userFormNames, which must stay the same
// length and order because EnumFormsW joins them by index. All three functions hold the spooler
// lock while they touch the vectors.
void XlSpoolerAddUserForm(const std::u16string& name, LONG width, LONG length, const RECTL& imageable) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  FORM_INFO_1W form = {};
  form.Flags = FORM_USER;
  form.Size = SIZEL{width, length};
  form.ImageableArea = imageable;
  Spooler().userForms.push_back(form);
  Spooler().userFormNames.push_back(name);
}

void XlSpoolerClearUserForms() {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Spooler().userForms.clear();
  Spooler().userFormNames.clear();
}

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_ENUM_FORMS, &error)) {
    SetLastError(error);
    return FALSE;
  }
  // Any open handle will do, one on the server included, because the forms do not depend on a
  // printer.
  if (FindHandle(hPrinter) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const DWORD count = static_cast<DWORD>(kBuiltinFormCount + s.userForms.size());
  // Stays zero unless the whole list is delivered.
  if (pcReturned != nullptr) *pcReturned = 0;
  const BOOL ok = PackAnswer(pForm, cbBuf, pcbNeeded, sizeof(FORM_INFO_1W) * count, [&](InfoPacker& k, BYTE* out) {
    for (DWORD i = 0; i < count; ++i) {
      FORM_INFO_1W form = {};
      if (i < static_cast<DWORD>(kBuiltinFormCount)) {
        const BuiltinForm& b = kBuiltinForms[i];
        form.Flags = FORM_BUILTIN;
        form.pName = k.String(b.name);
        form.Size = SIZEL{b.width, b.length};
        form.ImageableArea = RECTL{0, 0, b.width, b.length};
      } else {
        // User forms are indexed from 0 after the built-in ones: with 3 built-in forms, i = 4 is
        // user form 1. The stored record has a null pName, so the name is packed and set here.
        form = s.userForms[i - kBuiltinFormCount];
        form.pName = k.String(s.userFormNames[i - kBuiltinFormCount]);
      }
      // The fixed records lie side by side from the start of the buffer, and pName points to the
      // packed string.
      if (out != nullptr) std::memcpy(out + i * sizeof(FORM_INFO_1W), &form, sizeof(form));
    }
  });
  if (ok && pcReturned != nullptr) *pcReturned = count;
  return ok;
}
