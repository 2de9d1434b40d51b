// Values for the fields on the model option module's unplaced list, for the tests of the paths
// behind them: the module's layout holds no place for these fields, so a test gives them per
// block here (the readers consult this store only while a test has installed it).
#pragma once

#include <cstddef>
#include <map>
#include <tuple>

#include "config/options/block_field_write.h"

namespace unplaced_test {

using Key = std::tuple<const BYTE*, std::size_t, std::size_t>;  // block, list entry, element

inline std::map<Key, DWORD>& Store() {
  static std::map<Key, DWORD> store;
  return store;
}

inline BOOL Lookup(const BYTE* block, std::size_t listIndex, std::size_t element, DWORD* value) {
  const auto it = Store().find(Key{block, listIndex, element});
  if (it == Store().end()) return FALSE;
  *value = it->second;
  return TRUE;
}

inline void Install() { SetUnplacedFieldSource(&Lookup); }

// Forgets every value given for the block (a fake device's blocks are reused at its address).
inline void Forget(const BYTE* block) {
  for (auto it = Store().begin(); it != Store().end();)
    it = std::get<0>(it->first) == block ? Store().erase(it) : std::next(it);
}

inline void Put(const BYTE* block, std::size_t listIndex, std::size_t element, DWORD value) {
  Install();
  Store()[Key{block, listIndex, element}] = value;
}

// A settings field set as a test wants it: through the module's writer when the layout holds
// the field, else in the store.
inline void SetSettings(BYTE* block, DWORD blockSize, const SettingsField& field, DWORD value, std::size_t index = 0) {
  if (FieldIsUnplaced(field)) {
    if (index < field.count) Put(block, UnplacedIndex(field), index, value);
    return;
  }
  WriteSettingsValue(block, blockSize, field, value, index);
}
inline void SetPrivate(BYTE* block, DWORD blockSize, const PrivateField& field, DWORD value, std::size_t index = 0) {
  if (FieldIsUnplaced(field)) {
    if (index < field.count) Put(block, UnplacedIndex(field), index, value);
    return;
  }
  WritePrivateValue(block, blockSize, field, value, index);
}
// Texts, cut to the field and terminated.
inline void SetSettingsText(BYTE* block, DWORD blockSize, const SettingsField& field, const WCHAR* text) {
  std::size_t n = 0;
  for (; text != nullptr && n + 1 < field.count && text[n] != 0; ++n) SetSettings(block, blockSize, field, text[n], n);
  SetSettings(block, blockSize, field, 0, n);
}
inline void SetPrivateText(BYTE* block, DWORD blockSize, const PrivateField& field, const WCHAR* text) {
  std::size_t n = 0;
  for (; text != nullptr && n + 1 < field.count && text[n] != 0; ++n) SetPrivate(block, blockSize, field, text[n], n);
  SetPrivate(block, blockSize, field, 0, n);
}

}  // namespace unplaced_test
