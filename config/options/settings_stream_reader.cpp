#include <cstdint>
#include <cstring>

#include "config/options/settings_block_layout.h"
#include "config/options/settings_stream.h"

using namespace settings_field;

// Every byte the reader takes is first proved to lie inside its area: positions are compared
// as integers, so a cursor that a damaged stream drove anywhere is never dereferenced.
namespace {

std::uint64_t Available(const BYTE* cursor, const BYTE* last) {
  const auto c = reinterpret_cast<std::uintptr_t>(cursor);
  const auto l = reinterpret_cast<std::uintptr_t>(last);
  if (cursor == nullptr || last == nullptr || c > l) return 0;
  return static_cast<std::uint64_t>(l - c) + 1;
}

std::uint64_t DescriptorAvailable(const SettingsStreamContext* c) {
  return Available(c->descriptorCursor, c->descriptorLast);
}

void Fail(SettingsStreamContext* c) { c->status = 0; }

// Takes the next identifying byte (tag or field id) and moves past it; a missing byte fails.
BYTE NextId(SettingsStreamContext* c) {
  if (c->status == 0) return 0;
  if (DescriptorAvailable(c) == 0) {
    Fail(c);
    return 0;
  }
  return *c->descriptorCursor++;
}

void Skip(SettingsStreamContext* c, std::uint64_t n) {
  if (c->status != 0) c->descriptorCursor += n;
}

// Width of a value of a stream type code; 0 for a code that carries no readable value.
DWORD ValueWidth(BYTE code) {
  switch (code) {
    case 1:
    case 6:
    case 8: return 2;
    case 2:
    case 4: return 1;
    case 3:
    case 5:
    case 7:
    case 10: return 4;
    default: return 0;
  }
}

void ReadArray(SettingsStreamContext* c, BYTE* block, const SettingsField& f) {
  DWORD length = 0;
  DWORD extensions = 0;
  if (!MDL_StreamReadLength(c, f.count, TRUE, &length, &extensions)) return;
  // Elements carried at the field's own width are its bytes as they stand: take them at once
  // when they are all there (the element loop below gives the same result, value by value).
  const DWORD width = ValueWidth(*c->descriptorCursor);
  const std::uint64_t bytes = static_cast<std::uint64_t>(length) * width;
  if (width != 0 && width == SettingsTypeWidth(f.typeCode) && Available(c->valueCursor, c->valueLast) >= bytes) {
    if (bytes != 0) std::memcpy(SettingsFieldBytes(block, f), c->valueCursor, bytes);
    c->valueCursor += bytes;
    Skip(c, static_cast<std::uint64_t>(extensions) + 2);
    return;
  }
  for (DWORD k = 0; k < length && c->status != 0; ++k) {
    const LONG v = MDL_StreamReadValue(c);
    if (c->status != 0) SetSettingsField(block, f, v, k);
  }
  Skip(c, static_cast<std::uint64_t>(extensions) + 2);
}

}  // namespace

LONG MDL_StreamReadValue(SettingsStreamContext* context) {
  if (context->status == 0) return 0;
  if (DescriptorAvailable(context) == 0) {
    Fail(context);
    return 0;
  }
  const BYTE code = *context->descriptorCursor;
  const DWORD width = ValueWidth(code);
  if (width == 0 || Available(context->valueCursor, context->valueLast) < width) {
    Fail(context);
    return 0;
  }
  const BYTE* p = context->valueCursor;
  LONG v = 0;
  switch (code) {
    case 1: v = static_cast<SHORT>(p[0] | (p[1] << 8)); break;
    case 2: v = p[0]; break;
    case 4: v = static_cast<signed char>(p[0]); break;
    case 6:
    case 8: v = p[0] | (p[1] << 8); break;
    default:
      v = static_cast<LONG>(static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                            (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24));
      break;
  }
  context->valueCursor += width;
  return v;
}

DWORD MDL_StreamReadLength(SettingsStreamContext* context, LONG maximum, BOOL check, DWORD* length,
                           DWORD* extensionCount) {
  if (context->status == 0) return 0;
  const std::uint64_t available = DescriptorAvailable(context);
  // The length starts after the type byte under the cursor.
  std::uint64_t at = 1;
  std::uint64_t sum = 0;
  DWORD extensions = 0;
  for (;;) {
    if (at >= available) {
      Fail(context);
      return 0;
    }
    const BYTE b = context->descriptorCursor[at];
    if (b != 0xFF) {
      sum += b;
      break;
    }
    sum += 0xFF;
    ++extensions;
    ++at;
  }
  if (check && sum > static_cast<std::uint64_t>(maximum < 0 ? 0 : maximum)) {
    Fail(context);
    return 0;
  }
  *length = static_cast<DWORD>(sum);
  *extensionCount = extensions;
  return context->status;
}

void MDL_ReadSection(BYTE sectionTag, SettingsStreamContext* context, BYTE* block) {
  Skip(context, 1);  // the section's type byte
  BYTE id = NextId(context);
  while (id != 0 && context->status != 0) {
    const SettingsField* f = FindSettingsField(sectionTag, id);
    if (f == nullptr) {
      Fail(context);
      return;
    }
    if (SettingsFieldIsArray(*f)) {
      ReadArray(context, block, *f);
    } else {
      const LONG v = MDL_StreamReadValue(context);
      if (context->status != 0) SetSettingsField(block, *f, v, 0);
      Skip(context, 1);
    }
    id = NextId(context);
  }
}

DWORD MDL_ReadSettingsSections(SettingsStreamContext* context, BYTE* block) {
  Skip(context, 1);  // the part's type byte; its tag was taken by the caller
  BYTE tag = NextId(context);
  while (tag != 0 && context->status != 0) {
    switch (tag) {
      case 1:
      case 2:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
      case 10: MDL_ReadSection(tag, context, block); break;
      case kStreamTagSec3Values: ReadArray(context, block, Sec3Values); break;
      default: Fail(context); break;
    }
    tag = NextId(context);
  }
  return context->status;
}

void MDL_ReadOldSection1(SettingsStreamContext* context, OldSection1Record* record) {
  Skip(context, 1);
  BYTE id = NextId(context);
  while (id != 0 && context->status != 0) {
    if (id < 1 || id > 7) {
      Fail(context);
      return;
    }
    const LONG v = MDL_StreamReadValue(context);
    if (context->status != 0) {
      switch (id) {
        case 1: record->id1 = static_cast<SHORT>(v); break;
        case 2: record->id2 = static_cast<DWORD>(v); break;
        case 3: record->id3 = static_cast<SHORT>(v); break;
        case 4: record->id4 = static_cast<DWORD>(v); break;
        case 5: record->id5 = static_cast<SHORT>(v); break;
        case 6: record->id6 = static_cast<DWORD>(v); break;
        default: record->id7 = static_cast<SHORT>(v); break;
      }
    }
    Skip(context, 1);
    id = NextId(context);
  }
}
