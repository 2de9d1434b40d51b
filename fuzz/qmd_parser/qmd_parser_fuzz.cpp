// Feeds arbitrary bytes to the printer description parser as a whole file image, then asks the
// parsed description every query, so damaged files that parse still answer safely.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/qmd/qmd_parser.h"
#include "config/qmd/qmd_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PrinterDescription* d = QMD_ParseDescriptionImage(data, size);
  if (d == nullptr) return 0;
  std::vector<std::uint8_t> buffer;
  for (DWORD kind = 0; kind <= 12; ++kind) {
    for (DWORD selector = 0; selector <= 3; ++selector) {
      DWORD needed = 0, count = 0;
      QMD_GetList(d, kind, selector, nullptr, 0, &needed, &count);
      buffer.assign(needed, 0);
      QMD_GetList(d, kind, selector, buffer.data(), needed, &needed, &count);
    }
  }
  for (DWORD kind = 0; kind <= 19; ++kind) {
    std::uint8_t info[40];
    DWORD needed = 0;
    QMD_GetInfo(d, kind, info, sizeof(info), &needed);
  }
  for (DWORD flag = 0; flag <= 33; ++flag) {
    DWORD value = 0;
    QMD_GetFeature(d, flag, &value);
  }
  for (DWORD section = 1; section <= 4; ++section) {
    for (DWORD item = 0; item < 0x200; ++item) {
      QMD_GetProperty(d, (section << 24) | item);
      QMD_GetProperty(d, (section << 24) | 0x10000 | item);
    }
  }
  QMD_FreeDescription(d);
  return 0;
}
