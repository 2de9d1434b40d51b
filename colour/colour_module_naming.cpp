/*
 * Maps a model name and PDL kind to the file name of a colour module and to a colour class. Both
 * answers look for the exact model name in a small table first; the PDL kind decides only when the
 * model has no row. A row can therefore fix the class and at the same time rule out a module.
 * Nothing is kept between calls, and the name is written into the caller's buffer.
 */
#include "colour/colour_module_naming.h"

#include <cstring>

namespace {

struct ModelRow {
  const char* modelName;
  WORD reserved;
  WORD colourClass;  // 0 ends the table
  // Null means that the model has no module, whatever its PDL kind.
  const char* moduleBase;
  const char* moduleExtension;
};

// Models whose colour module and class are fixed by name rather than by PDL kind.
constexpr ModelRow kModelRows[] = {
    {"Kyrel vD C4000 series PCL5c", 0x0110, 200, nullptr, nullptr},
    {nullptr, 0, 0, nullptr, nullptr},
};

const ModelRow* FindRow(const char* modelName) {
  if (modelName == nullptr) return nullptr;
  for (const ModelRow* row = kModelRows; row->colourClass != 0; ++row) {
    if (CMN_StringsEqual(row->modelName, modelName)) return row;
  }
  return nullptr;
}

const char* BaseOfKind(const char* modelName, WORD pdlKind) {
  // Compares the whole value, while CMN_GetColourClass tests single bits: 0x300 falls to the
  // default here but has class 100 there.
  switch (pdlKind) {
    case 0: return modelName != nullptr && std::strstr(modelName, " (FAX)") != nullptr ? "KyWZCM" : "KyQVCM";
    case 0xC0: return "KyJTCM";
    case 0x100:
    case 0x200: return "KyGECM";
    case 0x110: return "KyHNCM";
    case 0x6000: return "KyUYCM";
    case 0x7000: return "KyMOCM";
    case 0xC000: return "KyBSCM";
    default: return "KyDKCM";
  }
}

// Joins the parts into buffer; false when they do not fit with their terminator.
bool Join(char* buffer, SIZE_T cbBuffer, const char* const* parts, SIZE_T count) {
  SIZE_T used = 0;
  for (SIZE_T i = 0; i < count; ++i) {
    const SIZE_T length = std::strlen(parts[i]);
    // The part must be shorter than the space left, which keeps a byte for the terminator:
    // KyDKCM32.DLL has 12 characters and needs 13 bytes.
    if (length >= cbBuffer - used) return false;
    std::memcpy(buffer + used, parts[i], length);
    used += length;
  }
  buffer[used] = '\0';
  return true;
}

}  // namespace

bool CMN_StringsEqual(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  const SIZE_T length = std::strlen(a);
  return length == std::strlen(b) && std::memcmp(a, b, length) == 0;
}

char* CMN_GetModuleFileName(const char* modelName, WORD pdlKind, char* buffer, SIZE_T cbBuffer) {
  if (buffer == nullptr || cbBuffer == 0) return nullptr;
  if (const ModelRow* row = FindRow(modelName)) {
    if (row->moduleBase == nullptr) return nullptr;
    const char* parts[] = {row->moduleBase, "32", ".", row->moduleExtension};
    return Join(buffer, cbBuffer, parts, row->moduleExtension != nullptr ? 4 : 2) ? buffer : nullptr;
  }
  const char* parts[] = {BaseOfKind(modelName, pdlKind), "32", ".DLL"};
  return Join(buffer, cbBuffer, parts, 3) ? buffer : nullptr;
}

WORD CMN_GetModelColourClass(const char* modelName) {
  const ModelRow* row = FindRow(modelName);
  return row != nullptr ? row->colourClass : 0;
}

WORD CMN_GetColourClass(const char* modelName, WORD pdlKind) {
  if (const WORD fixed = CMN_GetModelColourClass(modelName)) return fixed;
  // Tested before 0x100, so kind 0x110 gets 23 and not 100.
  if (pdlKind & 0x10) return 23;
  if (pdlKind & (0x100 | 0x200)) return 100;
  if (pdlKind & (0x1000 | 0x2000 | 0x8000)) return 23;
  if (pdlKind & (0x40 | 0x80)) return 9;
  return 38;
}
