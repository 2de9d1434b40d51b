/*
 * Translates keyword tokens to their written form and back by searching one table, built from
 * QMD_KEYWORD_LIST, so the two directions cannot drift apart. A token without a name is written as
 * a hex number, which the reverse lookup accepts.
 */
#include "tools/qmdc/qmd_names_table.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct KeywordName {
  std::uint16_t token;
  const char* name;
};

constexpr KeywordName kNames[] = {
#define QMD_KEYWORD_NAME(value, name) {value, #name},
    QMD_KEYWORD_LIST(QMD_KEYWORD_NAME)
#undef QMD_KEYWORD_NAME
};

}  // namespace

std::string QmdKeywordName(std::uint16_t token) {
  for (const KeywordName& k : kNames) {
    if (k.token == token) return k.name;
  }
  char text[16];
  std::snprintf(text, sizeof(text), "0x%03X", token);
  return text;
}

bool QmdKeywordFromName(const std::string& name, std::uint16_t* token) {
  for (const KeywordName& k : kNames) {
    if (name == k.name) {
      *token = k.token;
      return true;
    }
  }
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(name.c_str() + 2, &end, 16);
    // Numbers up to 0x100 are refused because they are the end token and the value tokens; 0x1F3
    // passes, and the upper limit keeps the cast from losing bits.
    if (*end == '\0' && v > 0x100 && v <= 0xFFFF) {
      *token = static_cast<std::uint16_t>(v);
      return true;
    }
  }
  return false;
}
