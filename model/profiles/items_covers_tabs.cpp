// Cover, sheet-insertion and tab items: the sheets the printer adds to the job or takes from
// another source. Each is sent in its off form when the feature is off (but the tab-stock entries).
#include <cstdlib>
#include <cstring>
#include <utility>

#include "contracts/config/devmode_items.h"
#include "model/profiles/media_codes.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/profile_lookup.h"
#include "model/profiles/tab_stock_media.h"
#include "model/profiles/variant_rows.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/jpk_output.h"

namespace {

// Turns the cover, insert and tab settings into job attributes and sends them through the device's
// job packet. The usual course is to fill a record with its off values, overwrite them when the
// settings switch the feature on, then encode and send. Insert groups A, B and Tab share the
// InsertPages array; ChooseGroup picks one group, Fields names its settings and Page pulls its
// page numbers out. Source numbers become source codes through a fixed table or a profile lookup,
// as the variant row or the calling writer decides.
constexpr BYTE kSourceNothingLookedUp = 0x0B;
constexpr BYTE kMediaFlagNone = 0xFE;
constexpr WORD kSizeCodeNone = 0xFFFE;
constexpr BYTE kUnitsTenthsOfMm = 3;
constexpr BYTE kMediaTypeTwoCodes = 1;
constexpr DWORD kMediaFlagsByMediaType = 0x02;
constexpr DWORD kMediaFlagsTabSheetSize = 0x100;  // the tab sheets keep their own size
constexpr DWORD kMediaFlagsTabStockSize = 0x200;  // pages on tab stock keep their own size
constexpr DWORD kFeatureTabMediumSizes = 0x400;

// Sizes the page arrays and, through Count, limits the index into InsertPages. It also keeps a
// count inside the BYTE fields it is cast to, since 100 is below 256.
constexpr DWORD kInsertPageSlots = 100;

constexpr BYTE kSourceNotGiven = 0x0C;
constexpr BYTE kTabStockMedia = 0x22;

DWORD Settings(PDEV* d, const SettingsField& field, DWORD index = 0) { return PRF_SettingsField(d, field, index); }
WORD InsertFlags(PDEV* d) { return static_cast<WORD>(Settings(d, settings_field::InsertFlags)); }

void SendA(PDEV* device, DWORD item, const void* input, const void* extra, const void* record) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  // The encoder runs first, as an argument, and what it returns goes to JPK_Send together with the
  // same packet.
  JPK_Send(device, packet, JPK_EncodeAttributeA(packet, item, input, extra, record));
}

struct SourcePair {
  USHORT source;
  BYTE code;
};
constexpr SourcePair kTableA[] = {{1, 0x8D}, {2, 0x65}, {3, 0x8E}, {4, 0x07}, {264, 0x66}, {265, 0xA1}};
// Holds every pair of kTableA and adds 266, which shares code 0xA1 with 265, and 402.
constexpr SourcePair kTableAPlus[] = {{1, 0x8D},   {2, 0x65},   {3, 0x8E},   {4, 0x07},
                                      {264, 0x66}, {265, 0xA1}, {266, 0xA1}, {402, 0xB5}};
// The same source can have another code here: source 1 gives 0x65, against 0x8D in kTableA. The
// tables therefore can't be merged.
constexpr SourcePair kTableB[] = {{1, 0x65}, {2, 0x79}, {3, 0x66}, {4, 0x07}, {5, 0x65}, {264, 0x7A}, {265, 0xA1}};

// The source tables, numbered as the model data's sheet-insertion rows name them.
enum class Sources { A = 0, APlus = 1, B = 2, C55 = 3, C60 = 4 };
enum class Group { None, A, B, Tab };

// Writes *code only on a match. A caller that ignores the result must set *code beforehand, as
// SourceCode and Cover do.
template <size_t K>
bool Find(const SourcePair (&table)[K], USHORT source, BYTE* code) {
  for (const SourcePair& p : table) {
    if (p.source == source) {
      *code = p.code;
      return true;
    }
  }
  return false;
}

// The PDL module's source lookups over the model's table: the bin code (11 when the table lacks
// the source) and the tray code (7 when it lacks it).
BYTE ProfileSourceCode(PDEV* device, USHORT source) { return PRF_SourceRecordKind(device, source); }
BYTE TrayCode(PDEV* device, USHORT source) { return PDL_LookupSourceCode(device, source); }

// The source code of a source, and whether the variant's table holds it.
bool SourceCode(PDEV* device, Sources table, Group group, USHORT source, BYTE* code) {
  *code = kSourceNotGiven;
  // The fixed tables report a miss as false and leave 0x0C in *code. The C55 and C60 branches
  // return true for any source, so there a miss shows only in the code itself.
  switch (table) {
    case Sources::A: return Find(kTableA, source, code);
    case Sources::APlus: return Find(kTableAPlus, source, code);
    case Sources::B: return Find(kTableB, source, code);
    case Sources::C55: {
      bool perfect = Settings(device, settings_field::PerfectBinding) == 1;
      // The two perfect-binding tests must come before the general ones, which would otherwise
      // catch 403 and 404 first. Source 403 gives 0xB7 for group A with perfect binding and 0xB5
      // in the other cases; 404 gives 0xB8 or 0xB6.
      if (group == Group::A && perfect && source == 403)
        *code = 0xB7;
      else if (group == Group::A && perfect && source == 404)
        *code = 0xB8;
      else if (source == 402 || source == 403)
        *code = 0xB5;
      else if (source == 404)
        *code = 0xB6;
      else
        *code = ProfileSourceCode(device, source);
      return true;
    }
    // Group B takes even source 402 from the profile lookup; the other groups get the fixed 0xB5
    // for it.
    case Sources::C60:
      *code = (source == 402 && group != Group::B) ? BYTE{0xB5} : ProfileSourceCode(device, source);
      return true;
  }
  // Reached when the row's number matches no enumerator of Sources; *code is then still 0x0C.
  return false;
}

// Maps a paper id to the size code sent in a media record, for example 9 to 0x02. An unlisted id
// gives 0xFFFE, the same value NotGiven puts in the size field, so it goes out as if no size were
// given.
WORD PaperSizeCode(USHORT paper) {
  switch (paper) {
    case 1: return 0x0D;
    case 5: return 0x0C;
    case 8: return 0x01;
    case 9: return 0x02;
    case 12: return 0x06;
    case 13: return 0x07;
    case 17: return 0x0B;
    default: return 0xFFFE;
  }
}

// The starting record of the off form. Callers overwrite the source code, medium code and size one
// by one, so a field they leave alone goes out with its off value.
JpkMediaRecord NotGiven(BYTE mediaCode) {
  return JpkMediaRecord{{kSourceNotGiven, 0, nullptr}, mediaCode, 0xFE, 0xFFFE, 0, 0, 3};
}

// Ties a group to its settings, so that the sheet writers can run one code path for A, B and Tab.
struct GroupFields {
  const SettingsField* countField;
  const SettingsField* sourceField;
  const SettingsField* typeField;
  int shift;  // bit position of the page in InsertPages
};

// Group::None falls into the default and gets the tab fields, so callers must rule it out first.
GroupFields Fields(Group g) {
  switch (g) {
    case Group::A:
      return {&settings_field::InsertCountA, &settings_field::InsertSourceA, &settings_field::InsertTypeA, 10};
    case Group::B:
      return {&settings_field::InsertCountB, &settings_field::InsertSourceB, &settings_field::InsertTypeB, 20};
    default: return {&settings_field::TabCount, &settings_field::TabSource, &settings_field::TabType, 0};
  }
}

// A count of InsertPages entries, held to the 100 entries of the array.
DWORD Count(PDEV* device, const SettingsField& field) {
  DWORD c = Settings(device, field);
  return c > kInsertPageSlots ? kInsertPageSlots : c;
}

// Each InsertPages entry packs one page number for each group, ten bits apiece. The entry 0x500C07
// holds 7 for Tab (shift 0), 3 for A (shift 10) and 5 for B (shift 20).
WORD Page(PDEV* device, DWORD i, int shift) {
  return static_cast<WORD>((Settings(device, settings_field::InsertPages, i) >> shift) & 0x3FF);
}

// Only one group is served per job, and the test order sets the priority: flags 0x14 choose A and
// leave the tab pages unsent. The tab flag counts only when the variant inserts tabs.
Group ChooseGroup(WORD flags, bool tabs) {
  if (flags & 0x04) return Group::A;
  if (flags & 0x08) return Group::B;
  if ((flags & 0x10) && tabs) return Group::Tab;
  return Group::None;
}

// Follows the priority of ChooseGroup, so both must change together. The settings count types from
// 0 and the packet from 1: a stored 0 is sent as 1, which is also the result when no group is
// flagged.
BYTE InsertType(PDEV* device, WORD flags, bool tabs) {
  DWORD t = 0;
  if (flags & 0x04)
    t = Settings(device, settings_field::InsertTypeA);
  else if (flags & 0x08)
    t = Settings(device, settings_field::InsertTypeB);
  else if ((flags & 0x10) && tabs)
    t = Settings(device, settings_field::TabType);
  return static_cast<BYTE>(t + 1);
}

// Tab sheets, the interleave flag and the insert size of the off form come together in this form.
void SheetsWithPages(PDEV* device, Sources table, bool tabs) {
  bool special = JPK_SpecialJob(device) == 1;
  WORD flags = InsertFlags(device);
  USHORT insertPaper = static_cast<USHORT>(Settings(device, settings_field::InsertPaperSize));
  JpkSheetValue value{1, 1, 1, 0};
  JpkMediaRecord media = NotGiven(0xFF);
  // Zeroed because the array is passed on in the off form too, and entries beyond the count must
  // read as 0.
  WORD pages[kInsertPageSlots] = {};
  bool interleaved = tabs && (PRF_DevmodeProperty(device, DMPROP_SourceFlags_200, 4) & 0x01);
  // Set ahead of the off test, so the interleave source also travels in the off form. A source
  // found for a chosen group replaces it further down.
  if (interleaved) media.name.kind = 0xB5;

  // The tab flag on a variant without tabs turns the whole item off, even when group A or B is
  // flagged beside it.
  bool off = special || PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1) != 5 || ((flags & 0x10) && !tabs);
  Group group = ChooseGroup(flags, tabs);
  // With tab insertion the sheets are taken only when the chosen group's type is blank, whichever
  // group that is, and they are tab stock unless group B is chosen.
  const bool tabInsertion = tabs && (flags & 0x10) != 0;
  // Fields is never handed Group::None here: with tabs allowed and flag 0x10 set, ChooseGroup
  // returns A, B or Tab.
  if (tabInsertion && Settings(device, *Fields(group).typeField) != 0) off = true;
  if (off) {
    // Variants with tabs report the insert size even when off; a special job leaves it at 0xFFFE.
    if (tabs && !special) media.size = PaperSizeCode(insertPaper);
    SendA(device, jpk_item::SheetInsertion, &value, pages, &media);
    return;
  }
  // This kind lasts only if no group is chosen, since the group branch sets its own.
  value.kind = interleaved ? 9 : 0x0C;
  value.type = (flags & 0x08) ? 2 : InsertType(device, flags, tabs);
  if (group != Group::None) {
    GroupFields f = Fields(group);
    DWORD count = Count(device, *f.countField);
    // A chosen group without pages falls back to kind 1, the value of the off form.
    value.kind = count == 0 ? 1 : 0x0C;
    value.count = static_cast<BYTE>(count);
    for (DWORD i = 0; i < count; ++i) pages[i] = Page(device, i, f.shift);
    BYTE code;
    // On a miss the source keeps its earlier value, 0xB5 for interleaved sheets and 0x0C
    // otherwise.
    if (SourceCode(device, table, group, static_cast<USHORT>(Settings(device, *f.sourceField)), &code)) {
      media.name.kind = code;
    }
    if (tabInsertion && (flags & 0x08) == 0) media.code = kTabStockMedia;
  }
  media.size = PaperSizeCode(insertPaper);
  SendA(device, jpk_item::SheetInsertion, &value, pages, &media);
}

// The list form: instead of one record for all sheets, each page gets an entry with its own
// source, type and shift. When the feature is off, the item still goes out with kind 1, count 0
// and an empty list.
void SheetPageEntries(PDEV* device, Sources table, bool readsSpecialFlags, bool tabs, bool c55) {
  bool special = JPK_SpecialJob(device) == 1;
  WORD flags = InsertFlags(device);
  BYTE kind = 1;
  BYTE count = 0;
  auto* entries = static_cast<JpkPageEntry*>(std::calloc(kInsertPageSlots, sizeof(JpkPageEntry)));
  // Without memory for the list nothing is sent, not even the off form.
  if (entries == nullptr) return;
  bool on = !special && PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1) == 5;
  // Interleaving wins over the insert groups: kind 9 goes out with count 0 and a zeroed list, and
  // the groups are not looked at.
  if (on && readsSpecialFlags && (PRF_DevmodeProperty(device, DMPROP_SourceFlags_200, 4) & 0x01)) {
    kind = 9;
  } else if (on) {
    Group group = ChooseGroup(flags, tabs);
    if (group != Group::None) {
      GroupFields f = Fields(group);
      DWORD n = Count(device, *f.countField);
      BYTE type = InsertType(device, flags, tabs);
      BYTE code;
      // The result can be ignored because SourceCode sets 0x0C before it searches, so code has a
      // value even after a miss.
      SourceCode(device, table, group, static_cast<USHORT>(Settings(device, *f.sourceField)), &code);
      DWORD shift = 0;
      if (group == Group::Tab) {
        shift = Settings(device, settings_field::TabInsertShift);
        // This is the test TabStockSize makes for tab sheets: the job keeps no size of its own and
        // the printer has its own tab sizes. The shift is then dropped.
        if (c55 && !(Settings(device, settings_field::MediaFlags) & 0x100) &&
            (PRF_PrivateField(device, private_field::FeatureWord) & 0x400)) {
          shift = 0;
        }
      }
      kind = 0x0C;
      count = static_cast<BYTE>(n);
      // Entries of one job differ only in the page number; code, type and shift are worked out
      // once and repeated.
      for (DWORD i = 0; i < n; ++i) entries[i] = {Page(device, i, f.shift), code, type, shift};
    }
  }
  SendA(device, jpk_item::InsertedPageList, &kind, &count, entries);
  // The list may be freed only once SendA has returned, as the encoder is given a pointer to it.
  std::free(entries);
}

// Sends one cover. The source is looked up in kTableA whatever the variant, and a source missing
// there goes out as 0x0C with the cover still on. Medium and size keep their off values.
void Cover(PDEV* device, DWORD item, bool on, const SettingsField& sourceField, BYTE type, BYTE onMode) {
  BYTE mode = 1;
  BYTE sentType = 1;
  JpkMediaRecord media = NotGiven(0xFE);
  if (on) {
    mode = onMode;
    sentType = type;
    BYTE code = kSourceNotGiven;
    Find(kTableA, static_cast<USHORT>(Settings(device, sourceField)), &code);
    media.name.kind = code;
  }
  SendA(device, item, &mode, &sentType, &media);
}

// The common gate of TabPages and TabEntry. The tab type must be exactly 1, while SheetsWithPages
// takes its tab insertion only with type 0, so the two never both switch on for the same tab job.
bool TabOn(PDEV* device) {
  return JPK_SpecialJob(device) != 1 && PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1) == 5 &&
         (InsertFlags(device) & 0x10) && Settings(device, settings_field::TabType) == 1;
}

void TabPages(PDEV* device, BYTE notGivenMedia) {
  JpkTabValue value{1, 0, 0, 0};
  JpkMediaRecord media = NotGiven(notGivenMedia);
  WORD pages[kInsertPageSlots] = {};
  if (TabOn(device)) {
    DWORD count = Count(device, settings_field::TabCount);
    // Three pages give {4, 5, 3, shift}. With no pages the first value is 1, as in the off form,
    // but the 5 and the shift are still sent.
    value = {static_cast<BYTE>(count == 0 ? 1 : 4), 5, static_cast<WORD>(count),
             static_cast<LONG>(Settings(device, settings_field::TabInsertShift))};
    // Shift 0 because the tab pages sit in the lowest ten bits of each entry.
    for (DWORD i = 0; i < count; ++i) pages[i] = Page(device, i, 0);
    BYTE code;
    SourceCode(device, Sources::APlus, Group::Tab, static_cast<USHORT>(Settings(device, settings_field::TabSource)),
               &code);
    media.name.kind = code;
    media.code = kTabStockMedia;
  }
  SendA(device, jpk_item::TabPages, &value, pages, &media);
}

// Unlike TabPages, sends nothing at all when tabs are off.
void TabEntry(PDEV* device, bool c45) {
  if (!TabOn(device)) return;
  USHORT source = static_cast<USHORT>(Settings(device, settings_field::TabSource));
  JpkTabEntry entry{};
  if (c45) {
    // This variant knows two tab sources: 2 gives 0x65 and 264 gives 0x66. Others are sent as
    // 0x0C.
    entry.source = source == 2 ? 0x65 : source == 264 ? 0x66 : kSourceNotGiven;
    entry.media = Settings(device, settings_field::TabMediaKind) == 2 ? 0x31 : kTabStockMedia;
  } else {
    entry.source = ProfileSourceCode(device, source);
    entry.media = kTabStockMedia;
  }
  entry.qualifier = 0xFE;
  entry.size = 0xFFFE;
  entry.trailing[0] = 3;
  entry.trailing[1] = 5;
  entry.trailing[2] = 1;
  BYTE count = 1;
  SendA(device, jpk_item::TabEntries, &entry, &count, nullptr);
}

void TabStock(PDEV* device, BYTE notGivenMedia) {
  JpkTabValue value{1, 0, 0, 0};
  JpkMediaRecord media = NotGiven(notGivenMedia);
  if ((Settings(device, settings_field::MediaFlags) & 0x02) && JPK_PageMediaType(device) == 22) {
    value.shift = static_cast<LONG>(Settings(device, settings_field::TabShift));
    PdlPageFields* page = PRF_Page(device);
    SHORT paper = page != nullptr ? page->paperSizeId : 0;
    // Only paper ids 1 and 9 switch tab stock on. A null page counts as paper 0 and so leaves kind
    // at 1.
    if (paper == 1 || paper == 9) {
      value.kind = 3;
      value.subKind = 5;
      media.name.kind = 0x0B;
      media.code = kTabStockMedia;
      media.size = paper == 1 ? 0x0D : 0x02;
    }
  }
  // This reset has to follow the block above, which would otherwise write its tab-stock values
  // over the off values of a special job.
  if (JPK_SpecialJob(device) == 1) {
    value = {1, 0, 0, 0};
    media.code = notGivenMedia;
    media.size = 0xFFFE;
  }
  // Uses the item number of TabPages, but goes through encoder B and passes no page array.
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet != nullptr)
    JPK_Send(device, packet, JPK_EncodeAttributeB(packet, jpk_item::TabPages, &value, nullptr, &media));
}

}  // namespace

// The sheet item's form (the sheets with their pages, or a list of page entries), the source
// table, whether the special-page flags may ask for interleaved sheets, whether tab sheets are
// inserted, and whether a tab stock of the printer's own size keeps the sheets unshifted.
void PRF_WriteSheetInsertionByRow(PDEV* device, VariantRow row) {
  const Sources table = static_cast<Sources>(row.At(1));
  const bool tabs = row.At(3) != 0;
  // Columns 2 and 4 of the row matter only to the list form; the other form takes just the table
  // and the tab switch.
  if (row.At(0) == 0) {
    SheetsWithPages(device, table, tabs);
  } else {
    SheetPageEntries(device, table, row.At(2) != 0, tabs, row.At(4) != 0);
  }
}

void MOP_Covers_C45(PDEV* device) {
  bool special = JPK_SpecialJob(device) == 1;
  WORD flags = InsertFlags(device);
  DWORD front = Settings(device, settings_field::FrontCoverMode);
  DWORD back = Settings(device, settings_field::BackCoverMode);
  // The back cover exchanges modes 1 and 2: front mode 1 gives 2, back mode 1 gives 3.
  // MOP_MapSlot14Code holds the same mapping, so a change belongs in both.
  BYTE frontType = front == 1 ? 2 : front == 2 ? 3 : front == 3 ? 4 : 1;
  BYTE backType = back == 1 ? 3 : back == 2 ? 2 : back == 3 ? 4 : 1;
  Cover(device, jpk_item::FrontCover, !special && (flags & 0x01), settings_field::FrontCoverSource, frontType, 2);
  Cover(device, jpk_item::BackCover, !special && (flags & 0x02), settings_field::BackCoverSource, backType, 3);
}

// Any side other than 2 is treated as the front. Mode 3 gives 4 on either side, and unknown modes
// give 1, the off value.
BYTE MOP_MapSlot14Code(SHORT mode, WORD side) {
  switch (mode) {
    case 1: return side == 2 ? 3 : 2;
    case 2: return side == 2 ? 2 : 3;
    case 3: return 4;
    default: return 1;
  }
}

void PDL_WriteCovers(PDEV* device) {
  // A special job and a device reset both keep the off form.
  bool special = JPK_SpecialJob(device) == 1 || JPK_ResetMode(device) == 1;
  WORD flags = InsertFlags(device);
  bool perfect = Settings(device, settings_field::PerfectBinding) == 1;
  USHORT paper = static_cast<USHORT>(Settings(device, settings_field::InsertPaperSize));
  struct Side {
    DWORD item;
    WORD flag;
    const SettingsField* modeField;
    const SettingsField* sourceField;
    BYTE onMode;
    WORD side;
  };
  static constexpr Side kSides[] = {
      {jpk_item::FrontCover, 0x01, &settings_field::FrontCoverMode, &settings_field::FrontCoverSource, 2, 1},
      {jpk_item::BackCover, 0x02, &settings_field::BackCoverMode, &settings_field::BackCoverSource, 3, 2}};
  for (const Side& side : kSides) {
    // Declared inside the loop so that the back cover starts from off values and can't inherit the
    // front cover's type or source.
    BYTE mode = 1;
    BYTE type = 1;
    JpkMediaRecord media = NotGiven(0xFE);
    if (!special && (flags & side.flag)) {
      mode = side.onMode;
      type = MOP_MapSlot14Code(static_cast<SHORT>(Settings(device, *side.modeField)), side.side);
      USHORT source = static_cast<USHORT>(Settings(device, *side.sourceField));
      switch (source) {
        case 402: media.name.kind = 0xB5; break;
        case 403: media.name.kind = perfect ? 0xB7 : 0xB5; break;
        case 404: media.name.kind = perfect ? 0xB8 : 0xB6; break;
        default: media.name.kind = TrayCode(device, source); break;
      }
      // The size is filled in only for a cover that is on; otherwise it stays 0xFFFE.
      media.size = PaperSizeCode(paper);
    }
    SendA(device, side.item, &mode, &type, &media);
  }
}

// Column 0 picks the form. Column 1, the medium code sent when tabs are off, serves only the page
// form, and column 2 only the single entry.
void PRF_WriteTabInsertionByRow(PDEV* device, VariantRow row) {
  if (row.At(0) == 0) {
    TabPages(device, static_cast<BYTE>(row.At(1)));
  } else {
    TabEntry(device, row.At(2) != 0);
  }
}

// The medium code of the item's off form.
void PRF_WriteTabStockPageByRow(PDEV* device, VariantRow row) { TabStock(device, static_cast<BYTE>(row.At(0))); }

namespace {

// A media spec as the packets of classes 58 to 81 carry it: the source code, the two codes of the
// medium, the size code and the custom size in tenths of a millimetre.
JpkSourceSpec MediaSpec(BYTE source, WORD codeA, WORD codeB) {
  // Value initialization leaves the custom width and height at 0 until TabStockSize fills them.
  JpkSourceSpec spec{};
  spec.name = JpkNameRecord{source, 0, nullptr};
  spec.source.kind = kMediaTypeTwoCodes;
  spec.source.first = codeA;
  spec.source.second = codeB;
  spec.source.endByte = kMediaFlagNone;
  spec.source.endWord = kSizeCodeNone;
  spec.closing = kUnitsTenthsOfMm;
  return spec;
}

// Applies the perfect-binding codes without regard to an insert group, where SourceCode's C55
// branch keeps them for group A.
BYTE InserterCode(PDEV* device, USHORT source) {
  const bool perfect = Settings(device, settings_field::PerfectBinding) == 1;
  switch (source) {
    case 402: return 0xB5;
    case 403: return perfect ? 0xB7 : 0xB5;
    case 404: return perfect ? 0xB8 : 0xB6;
    default: return TrayCode(device, source);
  }
}

// The printer's own tab-stock sizes, A4 tab or letter tab, when it knows them and the job keeps
// no size of its own (its settings bit clear); turned for a landscape page.
bool TabStockSize(PDEV* device, DWORD ownSizeBit, const SettingsField& sizeField, JpkSourceSpec* spec) {
  // On either early return the spec is untouched, so the caller's own size values stand.
  if ((PRF_PrivateField(device, private_field::FeatureWord) & kFeatureTabMediumSizes) == 0) return false;
  if ((Settings(device, settings_field::MediaFlags) & ownSizeBit) != 0) return false;
  // Any paper other than 9 gets the letter tab. That is 2286 by 2794 tenths of a millimetre, or 9
  // by 11 inches.
  const bool a4 = Settings(device, sizeField) == 9;
  DWORD width = a4 ? 2230 : 2286;
  DWORD height = a4 ? 2970 : 2794;
  // A4 tab turns from 2230 by 2970 into 2970 by 2230; the size code is the same both ways.
  if (PRF_Orientation(device) != 1) std::swap(width, height);
  spec->source.endWord = a4 ? 0x02 : 0x0D;
  spec->first = width;
  spec->second = height;
  return true;
}

}  // namespace

void MOP_Slot14_C61(PDEV* device) {
  const bool reset = JPK_SpecialJob(device) == 1;
  const WORD flags = InsertFlags(device);
  BYTE mode = 1;
  BYTE position = 1;
  JpkSourceSpec spec = MediaSpec(kSourceNotGiven, 0, 0xFE);
  if (!reset && (flags & 0x01)) {
    mode = 2;
    position = MOP_MapSlot14Code(static_cast<SHORT>(Settings(device, settings_field::FrontCoverMode)), 1);
    spec.name.kind = InserterCode(device, static_cast<USHORT>(Settings(device, settings_field::FrontCoverSource)));
  }
  // Set once, outside the test, so both cover items carry the insert size even when their cover is
  // off.
  spec.source.endWord = PaperSizeCode(static_cast<USHORT>(Settings(device, settings_field::InsertPaperSize)));
  SendA(device, jpk_item::FrontCoverSource, &mode, &position, &spec);
  // A device reset repeats the front item's values.
  if (!reset) {
    if (flags & 0x02) {
      mode = 3;
      position = MOP_MapSlot14Code(static_cast<SHORT>(Settings(device, settings_field::BackCoverMode)), 2);
      spec.name.kind = InserterCode(device, static_cast<USHORT>(Settings(device, settings_field::BackCoverSource)));
    } else {
      // Spec, mode and position are shared with the front item, so they must be put back here.
      // Without this, a job with only a front cover would send the front's source for the back
      // too.
      mode = 1;
      position = 1;
      spec.name.kind = kSourceNotGiven;
    }
  }
  SendA(device, jpk_item::BackCoverSource, &mode, &position, &spec);
}

void MOP_Pkt5F_C65(PDEV* device) {
  if (JPK_SpecialJob(device) == 1 || PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1) != 5) return;
  // Tests the low bit of the tab type, so a value of 3 passes here but not in TabOn.
  if ((InsertFlags(device) & 0x10) == 0 || (Settings(device, settings_field::TabType) & 0x01) == 0) return;
  WORD codes[2] = {};
  PRF_MediaCodes(device, static_cast<WORD>(Settings(device, settings_field::TabMediaKind)),
                 static_cast<WORD>(Settings(device, settings_field::TabBrandId)), codes);
  // The spec is only a carrier: its source part and custom size are copied into the entry, and its
  // name, given as 0, is not.
  JpkSourceSpec spec = MediaSpec(0, codes[0], codes[1]);
  // The result is not needed. If the printer's own size doesn't apply, the entry keeps size code
  // 0xFFFE and a width and height of 0.
  TabStockSize(device, kMediaFlagsTabSheetSize, settings_field::TabPaperSize, &spec);
  JpkSourceEntry entry{};
  entry.kind = ProfileSourceCode(device, static_cast<USHORT>(Settings(device, settings_field::TabSource)));
  entry.source = spec.source;
  entry.first = spec.first;
  entry.second = spec.second;
  entry.closing = kUnitsTenthsOfMm;
  entry.tail[0] = static_cast<BYTE>(Settings(device, settings_field::Sec6Field31));
  entry.tail[1] = 1;
  const BYTE count = 1;
  SendA(device, jpk_item::TabSheetEntries, &entry, &count, nullptr);
}

void MOP_Pkt5F_b_C65(PDEV* device) {
  JpkTabValue header{1, 0, 0, 0};
  JpkSourceSpec spec = MediaSpec(kSourceNothingLookedUp, 0, 0xFE);
  const PdlPageFields* page = PRF_Page(device);
  const WORD mediaKey = page != nullptr ? page->mediaId : 0;
  const WORD mediaSubKey = page != nullptr ? page->brandMediaId : 0;
  if (JPK_SpecialJob(device) != 1 && (Settings(device, settings_field::MediaFlags) & kMediaFlagsByMediaType) != 0 &&
      PDL_IsTabStock(device, mediaKey, mediaSubKey)) {
    header.kind = 3;
    header.subKind = static_cast<BYTE>(Settings(device, settings_field::Sec6Field31));
    spec.source.first = mediaSubKey;
    // Keys 0x2B and 0x31 are both sent as 0x31, other tab stock as 0x22.
    spec.source.second = (mediaKey == 0x2B || mediaKey == 0x31) ? 0x31 : kTabStockMedia;
    // Size and shift exclude each other: either the printer's own tab size is sent with shift 0,
    // or the page's size code goes out with the shift from the settings.
    if (!TabStockSize(device, kMediaFlagsTabStockSize, settings_field::TabMediumPaper, &spec)) {
      spec.source.endWord = (page != nullptr && page->paperSizeId == 9) ? 0x02 : 0x0D;
      header.shift = static_cast<LONG>(Settings(device, settings_field::TabShift));
    }
  }
  // Runs in the off case too, with kind 1 and source 0x0B, whereas MOP_Pkt5F_C65 stays silent when
  // off.
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet != nullptr) {
    JPK_Send(device, packet, JPK_EncodeAttributeB(packet, jpk_item::TabStockSource, &header, nullptr, &spec));
  }
}
