/*
 * Describes the exported stream as constant tables. A section ties an id to a private block and
 * its item list, and an item ties an id to a type code and a byte offset in that block. The packer
 * walks the lists in order, while the reader looks up the ids it meets in the same lists, so ids,
 * types, offsets and element counts together form the stored format. Adding an item or changing
 * its type can change the tag and value counts, and with them the exported size. The functions at
 * the end find sections and turn type codes into byte widths.
 */
#include "config/export/stream_items.h"

#include "config/devmode/devmode_layout.h"

namespace {

// Takes the count from the array type, so it follows when items are added. The list keeps a
// pointer, so the array must outlive it.
template <DWORD N>
constexpr StreamList List(const StreamItem (&items)[N]) {
  return StreamList{items, N};
}

// Paper selection, inside block 0x20000 at 16 and 48; offsets are relative to the block.
constexpr StreamItem kFirstPaper[] = {
    {1, STYPE_I16, 16, 0, nullptr},  {2, STYPE_I16, 18, 0, nullptr}, {3, STYPE_SizePair, 20, 0, nullptr},
    {4, STYPE_Rect, 28, 0, nullptr}, {5, STYPE_U16, 44, 0, nullptr},
};
// The first selection shifted by 32 bytes. The ids may repeat because an id is looked up only
// within its own list.
constexpr StreamItem kSecondPaper[] = {
    {1, STYPE_I16, 48, 0, nullptr},  {2, STYPE_I16, 50, 0, nullptr}, {3, STYPE_SizePair, 52, 0, nullptr},
    {4, STYPE_Rect, 60, 0, nullptr}, {5, STYPE_U16, 76, 0, nullptr},
};
constexpr StreamList kFirstPaperList = List(kFirstPaper);
constexpr StreamList kSecondPaperList = List(kSecondPaper);

// For a nested item the offset (16 or 48 here) moves nothing: packer and reader hand the nested
// list the same block pointer, and the inner items carry the full offsets.
constexpr StreamItem kPageSetupBlock[] = {
    {1, STYPE_U32, 0, 0, nullptr},
    {2, STYPE_I16, 4, 0, nullptr},
    {3, STYPE_U32, 8, 0, nullptr},
    {4, STYPE_U8, 12, 0, nullptr},
    {5, STYPE_U8, 13, 0, nullptr},
    {6, STYPE_Nested, 16, 0, &kFirstPaperList},
    {7, STYPE_Nested, 48, 0, &kSecondPaperList},
    {8, STYPE_U32, 80, 0, nullptr},
    {9, STYPE_I16, 84, 0, nullptr},
    {10, STYPE_I16, 86, 0, nullptr},
    {11, STYPE_U8, 88, 0, nullptr},
    {12, STYPE_U8, 89, 0, nullptr},
    {13, STYPE_U8, 90, 0, nullptr},
    {14, STYPE_U8, 91, 0, nullptr},
    {15, STYPE_U32, 92, 0, nullptr},
};

// Font record of block 0x30000 at 32 and of block 0x80000 at 132.
constexpr StreamItem kLayoutTextFont[] = {
    {1, STYPE_I32B, 32, 0, nullptr}, {2, STYPE_I32B, 36, 0, nullptr},  {3, STYPE_I32B, 40, 0, nullptr},
    {4, STYPE_U8, 44, 0, nullptr},   {5, STYPE_U16B, 46, 32, nullptr},
};
// Same record as the layout text font, 100 bytes further on. The 32 wide characters at 146 end at
// 210, in front of the next field at 212.
constexpr StreamItem kWatermarkFontFields[] = {
    {1, STYPE_I32B, 132, 0, nullptr}, {2, STYPE_I32B, 136, 0, nullptr},  {3, STYPE_I32B, 140, 0, nullptr},
    {4, STYPE_U8, 144, 0, nullptr},   {5, STYPE_U16B, 146, 32, nullptr},
};
constexpr StreamList kLayoutTextFontList = List(kLayoutTextFont);
constexpr StreamList kWatermarkFontFieldsList = List(kWatermarkFontFields);

constexpr StreamItem kPageLayoutFlagsGroup[] = {
    {1, STYPE_U32, 12, 0, nullptr},
    {2, STYPE_U8, 16, 0, nullptr},
    {3, STYPE_U8, 17, 0, nullptr},
    {4, STYPE_I16, 18, 0, nullptr},
};
// Spans bytes 20 to 109, the range the import fills with defaults for page layouts from older
// versions.
constexpr StreamItem kPageLayoutFontGroup[] = {
    {1, STYPE_U8, 20, 0, nullptr},  {2, STYPE_I16, 22, 0, nullptr},  {3, STYPE_I16, 24, 0, nullptr},
    {4, STYPE_I16, 26, 0, nullptr}, {5, STYPE_U32B, 28, 0, nullptr}, {6, STYPE_Nested, 32, 0, &kLayoutTextFontList},
};
constexpr StreamList kPageLayoutFlagsGroupList = List(kPageLayoutFlagsGroup);
constexpr StreamList kPageLayoutFontGroupList = List(kPageLayoutFontGroup);

// Bytes no item covers, such as 9 to 11, aren't carried by the stream and come back as 0.
constexpr StreamItem kPageLayoutBlock[] = {
    {1, STYPE_I16, 0, 0, nullptr},
    {2, STYPE_U8, 2, 0, nullptr},
    {3, STYPE_U8, 3, 0, nullptr},
    {4, STYPE_U8, 4, 0, nullptr},
    {5, STYPE_U8, 5, 0, nullptr},
    {6, STYPE_U8, 6, 0, nullptr},
    {7, STYPE_U8, 7, 0, nullptr},
    {8, STYPE_U8, 8, 0, nullptr},
    {9, STYPE_Nested, 12, 0, &kPageLayoutFlagsGroupList},
    {10, STYPE_Nested, 20, 0, &kPageLayoutFontGroupList},
};

// An item with a single value costs two tag bytes, id and type, and the list one end byte. These
// eight items take 17 tag bytes and 9 value bytes.
constexpr StreamItem kQualityBlock[] = {
    {1, STYPE_I16, 0, 0, nullptr}, {2, STYPE_U8, 2, 0, nullptr}, {3, STYPE_U8, 3, 0, nullptr},
    {4, STYPE_U8, 4, 0, nullptr},  {5, STYPE_U8, 5, 0, nullptr}, {6, STYPE_U8, 6, 0, nullptr},
    {7, STYPE_U8, 7, 0, nullptr},  {8, STYPE_U8, 8, 0, nullptr},
};

// There is no id 3, and the reader, strict for this block, refuses a stream that uses it. Ids
// needn't follow the offsets: id 4 is byte 5.
constexpr StreamItem kFinishingBlock[] = {
    {1, STYPE_U32, 0, 0, nullptr}, {2, STYPE_U8, 4, 0, nullptr}, {4, STYPE_U8, 5, 0, nullptr},
    {5, STYPE_U8, 6, 0, nullptr},  {6, STYPE_U8, 7, 0, nullptr}, {7, STYPE_I16, 8, 0, nullptr},
};

// The three character arrays lie back to back: 10 + 128 = 138, 138 + 64 = 202, ending at 266. The
// element count is a byte, so one array can't exceed 255 elements.
constexpr StreamItem kJobOptionsBlock[] = {
    {1, STYPE_U32, 0, 0, nullptr},   {2, STYPE_U8, 4, 0, nullptr},    {3, STYPE_U8, 5, 0, nullptr},
    {4, STYPE_U8, 6, 0, nullptr},    {5, STYPE_I16, 8, 0, nullptr},   {6, STYPE_I8, 10, 128, nullptr},
    {7, STYPE_I8, 138, 64, nullptr}, {8, STYPE_I8, 202, 64, nullptr},
};

// Element counts are in characters, not bytes: 32 wide characters from 4 end at 68, and the next
// 32 end at 132, where the font record starts.
constexpr StreamItem kWatermarkBlock[] = {
    {1, STYPE_U32, 0, 0, nullptr},    {2, STYPE_U16B, 4, 32, nullptr},
    {3, STYPE_U16B, 68, 32, nullptr}, {4, STYPE_Nested, 132, 0, &kWatermarkFontFieldsList},
    {5, STYPE_U32B, 212, 0, nullptr}, {6, STYPE_Raw8, 216, 0, nullptr},
    {7, STYPE_I16, 224, 0, nullptr},
};

// The 18 wide characters at 16 take 36 bytes and end at 52, the offset of item 9.
constexpr StreamItem kPaperSourcesBlock[] = {
    {1, STYPE_U32, 0, 0, nullptr},  {2, STYPE_U8, 4, 0, nullptr},     {3, STYPE_I16, 6, 0, nullptr},
    {4, STYPE_I16, 8, 0, nullptr},  {5, STYPE_I16, 10, 0, nullptr},   {6, STYPE_I16, 12, 0, nullptr},
    {7, STYPE_I16, 14, 0, nullptr}, {8, STYPE_U16B, 16, 18, nullptr}, {9, STYPE_U8, 52, 0, nullptr},
};

constexpr StreamItem kTrayBlock[] = {{1, STYPE_I16, 0, 0, nullptr}};
constexpr StreamItem kSettingsNameBlock[] = {{1, STYPE_U16B, 0, 32, nullptr}};
// An array item has a third tag byte, its count. This list needs 2 + 3 + 1 = 6 tag bytes and 1 +
// 34 = 35 value bytes.
constexpr StreamItem kStoredJobBlock[] = {{1, STYPE_U8, 0, 0, nullptr}, {2, STYPE_I8, 1, 34, nullptr}};

// kSections refers to these entries by index, so the order of both tables must change together.
// The raw colour matching block has no list, which is why the indexes fall one behind from
// finishing on.
constexpr StreamList kLists[] = {List(kPageSetupBlock),    List(kPageLayoutBlock), List(kQualityBlock),
                                 List(kFinishingBlock),    List(kJobOptionsBlock), List(kWatermarkBlock),
                                 List(kPaperSourcesBlock), List(kTrayBlock),       List(kSettingsNameBlock),
                                 List(kStoredJobBlock)};

// The packer writes sections in this order; the import accepts them in another order too. An id
// must be unique and must not be 0, 100, 0x65 or 0xC9, which the import handles before it looks
// here.
constexpr StreamSection kSections[] = {
    {1, DM_Id(DevmodeBlock::PageSetup), STYPE_Nested, &kLists[0]},
    {10, DM_Id(DevmodeBlock::PageLayout), STYPE_Nested, &kLists[1]},
    {11, DM_Id(DevmodeBlock::Quality), STYPE_Nested, &kLists[2]},
    {12, DM_Id(DevmodeBlock::ColourMatching), STYPE_RawBlock, nullptr},
    {13, DM_Id(DevmodeBlock::Finishing), STYPE_Nested, &kLists[3]},
    {14, DM_Id(DevmodeBlock::JobFile), STYPE_Nested, &kLists[4]},
    {15, DM_Id(DevmodeBlock::Watermark), STYPE_Nested, &kLists[5]},
    {16, DM_Id(DevmodeBlock::PaperSources), STYPE_Nested, &kLists[6]},
    {17, DM_Id(DevmodeBlock::Tray), STYPE_Nested, &kLists[7]},
    {18, DM_Id(DevmodeBlock::SettingsName), STYPE_Nested, &kLists[8]},
    {19, DM_Id(DevmodeBlock::StoredJob), STYPE_Nested, &kLists[9]},
};
constexpr DWORD kSectionCount = sizeof(kSections) / sizeof(kSections[0]);
// Stops the build when a block is added without a section for it.
static_assert(kSectionCount == kBlockCount, "one section per private block");

}  // namespace

const StreamSection* DM_StreamSections(DWORD* count) {
  *count = kSectionCount;
  return kSections;
}

// The import treats a null result as a broken stream and gives up.
const StreamSection* DM_SectionById(BYTE sectionId) {
  for (const StreamSection& s : kSections)
    if (s.sectionId == sectionId) return &s;
  return nullptr;
}

// The reader relies on the 0 for unknown codes: both reading a scalar and skipping an item fail on
// it, since the number of value bytes to take would be unknown.
DWORD DM_StreamTypeBytes(BYTE type) {
  switch (type) {
    case STYPE_U8:
    case STYPE_I8: return 1;
    case STYPE_I16:
    case STYPE_U16:
    case STYPE_U16B: return 2;
    case STYPE_U32:
    case STYPE_I32:
    case STYPE_I32B:
    case STYPE_U32B: return 4;
    case STYPE_RawBlock: return 180;
    case STYPE_Raw8:
    case STYPE_SizePair: return 8;
    case STYPE_Rect: return 16;
    default: return 0;
  }
}

// An array of 32 STYPE_U16B elements gives 64 bytes; with elements at 0 the type alone decides.
DWORD DM_StreamFieldBytes(const StreamItem& item) {
  if (item.elements != 0) return item.elements * DM_ArrayElementBytes(item.type);
  return DM_StreamTypeBytes(item.type);
}
