// A colour-translation object (interface 11) that changes colours by a rule a test can apply
// itself, installed in the PDL module state in place of the device's own while it lives. The
// single-colour form and the array form use different rules, so a test sees which one ran; the
// many-colour form answers each colour as the single-colour form does.
#pragma once

#include <vector>

#include "plat/basetypes.h"

struct PDEV;

namespace imgtest {

// Single-colour form: red and blue exchanged, green inverted.
inline ULONG TranslateOne(ULONG rgb) {
  const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  return b | ((255 - g) << 8) | (r << 16);
}
// Array form: red and blue inverted.
inline ULONG TranslateArray(ULONG rgb) {
  const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  return (255 - r) | (g << 8) | ((255 - b) << 16);
}

struct TranslationSetup {
  PVOID matching;
  PVOID callerObject;
  DWORD objectClass;
  LONG mode;
};

// Marks a colour of TranslationLog::asked that came through the array form.
inline constexpr ULONG kAskedByArray = 0x1000000;

struct TranslationLog {
  bool active = true;       // what entry 3 answers
  bool arrayFails = false;  // entry 1 refuses
  std::vector<TranslationSetup> setups;
  int oneCalls = 0;
  int arrayCalls = 0;
  std::vector<ULONG> asked;  // every colour asked for, in order, by any form
};

class ColourTranslationDouble {
 public:
  explicit ColourTranslationDouble(PDEV* pdev);
  ~ColourTranslationDouble();
  ColourTranslationDouble(const ColourTranslationDouble&) = delete;
  ColourTranslationDouble& operator=(const ColourTranslationDouble&) = delete;

  // The object itself, for calls that take the translation object as an argument.
  PVOID object();
  // Takes entry 5, the many-colour form, away: callers then ask colour by colour.
  void DropColoursEntry();
  TranslationLog log;

 private:
  void* object_;
  PDEV* pdev_;
  PVOID previous_;
};

// Answers the drawing call's object class while it lives.
class ObjectClassOverride {
 public:
  ObjectClassOverride(PDEV* pdev, ULONG objectClass);
  ~ObjectClassOverride();
  ObjectClassOverride(const ObjectClassOverride&) = delete;
  ObjectClassOverride& operator=(const ObjectClassOverride&) = delete;
  void Set(ULONG objectClass);

 private:
  PDEV* pdev_;
  ULONG (*previous_)(PDEV*);
};

}  // namespace imgtest
