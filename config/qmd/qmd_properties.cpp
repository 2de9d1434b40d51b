// Property queries: a 32-bit id names one field of the description.
#include "config/qmd/qmd_query.h"

namespace {

// Compared with bits 16..19 of an id as a whole. A value other than 1 there, such as 2, is not
// rejected but read as the scalar form.
constexpr DWORD kAddressForm = 0x10000;

// The result points into the description or at an array it owns. Nothing is copied, so it is valid
// only until the description is freed.
template <class T>
ULONG_PTR Address(const T* p) {
  return reinterpret_cast<ULONG_PTR>(p);
}

// The three ids of a list: x1 flag or state, x2 count, x3 (address form) the array.
template <class T>
bool ListProperty(DWORD item, DWORD base, const QmdList<T>& list, bool address, ULONG_PTR* out) {
  // The form has to fit the item as well as the number. With base 0x50, item 0x51 gives the flag,
  // 0x52 the count and 0x53 the array, but 0x53 in scalar form or 0x51 in address form matches
  // nothing and the caller goes on searching.
  if (item == base + 1 && !address) {
    *out = list.flag;
    return true;
  }
  if (item == base + 2 && !address) {
    *out = list.count;
    return true;
  }
  if (item == base + 3 && address) {
    *out = Address(list.items);
    return true;
  }
  return false;
}

// A counted list without its own flag, whose x1 is another scalar.
template <class T>
bool CountedProperty(DWORD item, DWORD base, DWORD first, const QmdList<T>& list, bool address, ULONG_PTR* out) {
  // Same numbering as ListProperty, with the caller's scalar in the first place: base 0x110 gives
  // the default paper at 0x111, the paper count at 0x112 and the array at 0x113.
  if (item == base + 1 && !address) {
    *out = first;
    return true;
  }
  if (item == base + 2 && !address) {
    *out = list.count;
    return true;
  }
  if (item == base + 3 && address) {
    *out = Address(list.items);
    return true;
  }
  return false;
}

}  // namespace

ULONG_PTR QMD_GetGeneralProperty(const GeneralSection* s, DWORD id) {
  if (s == nullptr) return 0;
  const DWORD item = id & 0xFFFF;
  if ((id & 0xF0000) == kAddressForm) {
    // Item ranges map straight to array indexes: 0x11 is longTexts[0] and 0x16 is longTexts[5]. A
    // longer array needs a wider range here, and the next range starts at 0x21.
    if (item >= 0x11 && item <= 0x16) return Address(s->longTexts[item - 0x11]);
    if (item >= 0x21 && item <= 0x23) return Address(&s->languages[item - 0x21]);
    if (item >= 0x31 && item <= 0x35) return Address(s->texts[item - 0x31]);
    switch (item) {
      case 0x05: return Address(s->modelText1);
      case 0x06: return Address(s->modelName);
      case 0x07: return Address(s->modelText2);
      case 0x08: return Address(s->modelText3);
      // An item asked for in the wrong form ends here too. The caller cannot tell this 0 from a
      // field that holds 0.
      default: return 0;
    }
  }
  switch (item) {
    case 0x01: return s->printerModelId;
    case 0x02: return s->descriptionVersion;
    case 0x03: return s->headerStamp;
    case 0x04: return s->languageId;
    default: return 0;
  }
}

ULONG_PTR QMD_GetDeviceProperty(const DeviceSection* s, DWORD id) {
  if (s == nullptr) return 0;
  const DWORD item = id & 0xFFFF;
  const bool address = (id & 0xF0000) == kAddressForm;
  // The helpers report a match separately from the value, so a list with count 0 still ends the
  // search instead of falling through to the switches below.
  ULONG_PTR out = 0;
  // The bases lie at least 0x10 apart and each helper claims only base + 1 to base + 3, so no two
  // lists compete and the order of the calls does not matter. Groups with another shape, such as
  // 0x80, 0xA0 and 0xC0, are left to the switches.
  if (ListProperty(item, 0x50, s->names, address, &out) || ListProperty(item, 0x60, s->storage, address, &out) ||
      ListProperty(item, 0x70, s->memory, address, &out) || ListProperty(item, 0x90, s->autoSwitches, address, &out) ||
      ListProperty(item, 0xD0, s->qualities, address, &out) || ListProperty(item, 0xE0, s->layouts, address, &out) ||
      CountedProperty(item, 0x110, s->defaultPaper, s->papers, address, &out) ||
      ListProperty(item, 0x120, s->customSizes, address, &out) ||
      CountedProperty(item, 0x130, s->defaultSource, s->sources, address, &out) ||
      CountedProperty(item, 0x140, s->defaultBin, s->bins, address, &out) ||
      ListProperty(item, 0x150, s->media, address, &out) || ListProperty(item, 0x160, s->switchesA, address, &out) ||
      ListProperty(item, 0x170, s->switchesB, address, &out) ||
      ListProperty(item, 0x180, s->switchesC, address, &out) ||
      ListProperty(item, 0x190, s->halftones, address, &out) ||
      ListProperty(item, 0x1A0, s->halftoneModes, address, &out) ||
      ListProperty(item, 0x1B0, s->objects, address, &out))
    return out;
  if (address) {
    switch (item) {
      case 0x22: return Address(s->pair120);
      case 0x32: return Address(s->numbers122);
      case 0x81: return Address(s->memoryOptionName);
      case 0xA2: return Address(&s->defaultFont);
      // The fonts do not fit the list helpers: 0xA2 is the default font, which moves the count to
      // 0xA3 and the array to 0xA4.
      case 0xA4: return Address(s->fonts.items);
      case 0xB3: return Address(s->colorSpaces.items);
      case 0xC1: return Address(&s->baseResolution);
      case 0xC3: return Address(s->resolutions.items);
      case 0xF2: return Address(&s->finishing);
      case 0x1C2: return Address(s->states19E);
      default: return 0;
    }
  }
  // Item 0x02 is misc182[0] and item 0x08 is misc182[6].
  if (item >= 0x02 && item <= 0x08) return s->misc182[item - 0x02];
  // The single elements of the array whose address is item 0x1C2: 0x1C3 is index 0 and 0x1C6 is
  // index 3.
  if (item >= 0x1C3 && item <= 0x1C6) return s->states19E[item - 0x1C3];
  switch (item) {
    case 0x01: return s->colorState;
    case 0x11: return s->printerClass;
    case 0x12: return s->classNumber;
    case 0x21: return s->flag11F;
    // An element of the pair that item 0x22 returns by address. Items 0x33 to 0x35 do the same for
    // the array of 0x32.
    case 0x23: return s->pair120[0];
    case 0x24: return s->pair120[1];
    case 0x25: return s->number121;
    case 0x31: return s->flag122;
    case 0x33: return s->numbers122[0];
    case 0x34: return s->numbers122[1];
    case 0x35: return s->numbers122[2];
    case 0x82: return s->memoryOptionKind;
    case 0xA1: return s->deviceFontFlag;
    case 0xA3: return s->fonts.count;
    case 0xB1: return s->colorSpaces.flag;
    case 0xB2: return s->colorSpaces.count;
    case 0xB4: return s->colorProfile;
    case 0xB5: return s->colorScope;
    case 0xC2: return s->resolutions.count;
    case 0xF1: return s->finishingState;
    case 0x101: return s->state157;
    case 0x102: return s->flags158[0];
    case 0x103: return s->flags158[1];
    case 0x1C1: return s->state19D;
    default: return 0;
  }
}

ULONG_PTR QMD_GetSupplementProperty(const SupplementSection* s, DWORD id) {
  if (s == nullptr) return 0;
  const DWORD item = id & 0xFFFF;
  if ((id & 0xF0000) == kAddressForm) {
    // Items 0x11 to 0x15 are texts[0] to texts[4].
    if (item >= 0x11 && item <= 0x15) return Address(s->texts[item - 0x11]);
    if (item == 0x02) return Address(s->ansiText);
    return 0;
  }
  switch (item) {
    case 0x01: return s->flag199;
    case 0x03: return s->flag19B;
    case 0x04: return s->flag19C;
    case 0x05: return s->tag1A2;
    case 0x06: return s->tag1A3;
    case 0x07: return s->number1A4;
    default: return 0;
  }
}

ULONG_PTR QMD_GetUnitProperty(const OptionUnitSection* s, DWORD id) {
  if (s == nullptr) return 0;
  const DWORD item = id & 0xFFFF;
  const bool address = (id & 0xF0000) == kAddressForm;
  ULONG_PTR out = 0;
  // Item numbers are local to a section: 0x53 is the finisher unit array here but the names array
  // in the device section. The id 0x04010023, for example, arrives here in address form as item
  // 0x23 and returns fontUnits.items.
  if (ListProperty(item, 0x10, s->list18A, address, &out) || ListProperty(item, 0x20, s->fontUnits, address, &out) ||
      ListProperty(item, 0x30, s->paperUnits, address, &out) ||
      ListProperty(item, 0x40, s->feederUnits, address, &out) ||
      ListProperty(item, 0x50, s->finisherUnits, address, &out) ||
      ListProperty(item, 0x60, s->nameUnits, address, &out) ||
      ListProperty(item, 0x70, s->storageUnits, address, &out) ||
      ListProperty(item, 0x80, s->memoryUnits, address, &out))
    return out;
  return 0;
}

ULONG_PTR QMD_GetProperty(const PrinterDescription* d, DWORD id) {
  // Bits 20..23 belong to no part of an id, so an id that sets one is refused rather than read as
  // its neighbour.
  if (d == nullptr || (id & 0x00F00000) != 0) return 0;
  // For example 0x02000111 is section 2, scalar form, item 0x111: the default paper. The section
  // functions mask the section bits off again, so the id is passed on whole.
  switch (id >> 24) {
    case 1: return QMD_GetGeneralProperty(&d->general, id);
    case 2: return QMD_GetDeviceProperty(&d->device, id);
    case 3: return QMD_GetSupplementProperty(&d->supplement, id);
    // The option units are stored inside the device section, though they have a section number of
    // their own.
    case 4: return QMD_GetUnitProperty(&d->device.units, id);
    default: return 0;
  }
}
