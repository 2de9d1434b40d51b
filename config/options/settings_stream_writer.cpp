/*
 * Flattens the settings block into the two stream areas, driven by the field table. Each field
 * puts its id and type among the descriptors and its raw bytes among the values, and both cursors
 * advance in step. Writing and counting share one path, so a pass with a null context yields the
 * same counts.
 */
#include <cstring>

#include "config/options/settings_block_layout.h"
#include "config/options/settings_stream.h"

using namespace settings_field;

WORD MDL_StreamPutByte(BYTE value, SettingsStreamContext* context) {
  if (context != nullptr) *context->descriptorCursor++ = value;
  return 1;
}

WORD MDL_StreamPutBytes(const BYTE* source, DWORD n, SettingsStreamContext* context) {
  if (context != nullptr) {
    std::memcpy(context->valueCursor, source, n);
    context->valueCursor += n;
  }
  return static_cast<WORD>(n);
}

// A scalar costs two descriptor bytes, an array three and the end byte one: a scalar plus an array
// gives 2 + 3 + 1 = 6.
DWORD MDL_WriteSection(BYTE sectionTag, const BYTE* block, SettingsStreamContext* context) {
  DWORD descriptor = 0;
  DWORD value = 0;
  const SettingsSectionRange range = SettingsSection(sectionTag);
  for (std::size_t i = range.first; i < range.first + range.count; ++i) {
    const SettingsField& f = kSettingsFields[i];
    descriptor += MDL_StreamPutByte(f.id, context);
    descriptor += MDL_StreamPutByte(f.typeCode, context);
    // The reader takes 0xFF as a sign that another length byte follows, so a count must stay below
    // 255.
    if (SettingsFieldIsArray(f)) descriptor += MDL_StreamPutByte(static_cast<BYTE>(f.count), context);
    // Block and stream are both little-endian: the field's bytes travel as they stand, arrays
    // whole (characters after a terminator included).
    value += MDL_StreamPutBytes(SettingsFieldBytes(block, f), SettingsFieldSize(f), context);
  }
  descriptor += MDL_StreamPutByte(0, context);
  return PackStreamCounts(descriptor, value);
}

DWORD MDL_WriteSettingsSections(const BYTE* block, SettingsStreamContext* context) {
  DWORD counts = 0;
  for (BYTE tag : kSettingsSectionTags) {
    DWORD descriptor = MDL_StreamPutByte(tag, context);
    descriptor += MDL_StreamPutByte(kStreamTypeSection, context);
    counts = AddStreamCounts(counts, PackStreamCounts(descriptor, 0));
    counts = AddStreamCounts(counts, MDL_WriteSection(tag, block, context));
  }
  DWORD descriptor = MDL_StreamPutByte(kStreamTagSec3Values, context);
  descriptor += MDL_StreamPutByte(Sec3Values.typeCode, context);
  descriptor += MDL_StreamPutByte(static_cast<BYTE>(Sec3Values.count), context);
  DWORD value = 0;
  for (DWORD i = 0; i < Sec3Values.count; ++i)
    value += MDL_StreamPutBytes(SettingsFieldBytes(block, Sec3Values) + 4 * i, 4, context);
  // This zero stands where the reader expects the next section tag and ends the whole part; the
  // tag-3 record is bounded by its length byte alone.
  descriptor += MDL_StreamPutByte(0, context);
  return AddStreamCounts(counts, PackStreamCounts(descriptor, value));
}
