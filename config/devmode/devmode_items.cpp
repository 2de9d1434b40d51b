#include "config/devmode/devmode_items.h"

#include <iterator>

namespace {

using K = DevmodeItemKind;

// Address items: the offset word says which address.
inline constexpr WORD kAddrDevmode = 0;
inline constexpr WORD kAddrSettings = 1;
inline constexpr WORD kAddrExtension = 2;

constexpr DevmodeItem kItems[] = {
    // Private header.
    {0x10001, 244, K::U32, DMITEM_ReadOnly, 0},
    {0x10002, 240, K::I16, 0, 0},
    {0x10003, kAddrDevmode, K::Address, DMITEM_ReadOnly, 0},
    {0x10004, 250, K::I16, 0, 0},
    {0x10005, kAddrSettings, K::Address, DMITEM_ReadOnly, 0},
    {0x10006, 322, K::I16, DMITEM_NeedsExtension, 0},
    {0x10007, kAddrExtension, K::Address, DMITEM_ReadOnly | DMITEM_NeedsExtension, 0},
    {0x10008, 252, K::U16, 0, 0},
    {0x10009, 254, K::I16, 0, 0},
    {0x1000A, 256, K::I16, 0, 0},
    {0x1000B, 258, K::WideText, 0, 32},
    // Block 0x20000.
    {0x20001, 0, K::U32, 0, 0},
    {0x20002, 4, K::I16, 0, 0},
    {0x20010, 8, K::U32, 0, 0},
    {0x20011, 12, K::U8, 0, 0},
    {0x20012, 13, K::U8, 0, 0},
    {0x20021, 16, K::I16, 0, 0},
    {0x20022, 18, K::I16, 0, 0},
    {0x20023, 20, K::Record, 0, 8},
    {0x20024, 28, K::Record, 0, 16},
    {0x20025, 44, K::U16, DMITEM_IgnoreWrite, 0},
    {0x20031, 48, K::I16, 0, 0},
    {0x20032, 50, K::I16, 0, 0},
    {0x20033, 52, K::Record, 0, 8},
    {0x20034, 60, K::Record, 0, 16},
    {0x20035, 76, K::U16, DMITEM_IgnoreWrite, 0},
    {0x20040, 80, K::U32, 0, 0},
    {0x20041, 84, K::I16, 0, 0},
    {0x20042, 86, K::I16, 0, 0},
    {0x20043, 88, K::U8, 0, 0},
    {0x20044, 89, K::U8, 0, 0},
    {0x20045, 90, K::U8, 0, 0},
    {0x20046, 91, K::U8, 0, 0},
    // Block 0x30000.
    {0x30001, 0, K::I16, 0, 0},
    {0x30002, 2, K::U8, 0, 0},
    {0x30003, 3, K::U8, 0, 0},
    {0x30004, 4, K::U8, 0, 0},
    {0x30005, 5, K::U8, 0, 0},
    {0x30006, 6, K::U8, 0, 0},
    {0x30007, 7, K::U8, 0, 0},
    {0x30008, 8, K::U8, 0, 0},
    {0x30010, 12, K::U32, 0, 0},
    {0x30011, 16, K::U8, 0, 0},
    {0x30012, 17, K::U8, 0, 0},
    {0x30013, 18, K::I16, 0, 0},
    {0x30020, 20, K::U8, 0, 0},
    {0x30021, 22, K::I16, 0, 0},
    {0x30022, 24, K::I16, 0, 0},
    {0x30023, 26, K::I16, 0, 0},
    {0x30024, 28, K::U32, 0, 0},
    {0x30025, 32, K::Record, 0, 80},
    // Block 0x40000.
    {0x40001, 0, K::I16, 0, 0},
    {0x40002, 2, K::U8, 0, 0},
    {0x40003, 3, K::U8, 0, 0},
    {0x40004, 4, K::U8, 0, 0},
    {0x40005, 5, K::U8, 0, 0},
    {0x40006, 6, K::U8, 0, 0},
    {0x40007, 7, K::U8, 0, 0},
    {0x40008, 8, K::U8, 0, 0},
    // Block 0x50000: only whole.
    {0x50001, 0, K::Record, 0, 180},
    // Block 0x60000 (0x60005 has no field).
    {0x60001, 0, K::U32, 0, 0},
    {0x60002, 4, K::U8, 0, 0},
    {0x60003, 5, K::U8, 0, 0},
    {0x60004, 6, K::U8, 0, 0},
    {0x60006, 7, K::U8, 0, 0},
    {0x60007, 8, K::I16, 0, 0},
    // Block 0x70000.
    {0x70001, 0, K::U32, 0, 0},
    {0x70002, 4, K::U8, 0, 0},
    {0x70003, 5, K::U8, 0, 0},
    {0x70004, 6, K::U8, 0, 0},
    {0x70005, 8, K::I16, 0, 0},
    {0x70006, 10, K::AnsiText, 0, 128},
    {0x70007, 138, K::AnsiText, 0, 64},
    {0x70008, 202, K::AnsiText, 0, 64},
    // Block 0x80000.
    {0x80001, 0, K::U32, 0, 0},
    {0x80002, 4, K::WideText, 0, 32},
    {0x80003, 68, K::WideText, 0, 32},
    {0x80004, 132, K::Record, 0, 80},
    {0x80005, 212, K::U32, 0, 0},
    {0x80006, 216, K::Record, 0, 8},
    {0x80007, 224, K::I16, 0, 0},
    {0x80010, 132, K::U32, 0, 0},
    {0x80011, 136, K::U32, 0, 0},
    {0x80012, 140, K::U32, 0, 0},
    {0x80013, 144, K::U8, 0, 0},
    {0x80014, 146, K::WideText, 0, 32},
    // Block 0x90000.
    {0x90001, 0, K::U32, 0, 0},
    {0x90002, 4, K::U8, 0, 0},
    {0x90003, 6, K::I16, 0, 0},
    {0x90004, 8, K::I16, 0, 0},
    {0x90005, 10, K::I16, 0, 0},
    {0x90006, 14, K::I16, 0, 0},
    {0x90007, 16, K::WideText, 0, 18},
    {0x90008, 52, K::U8, 0, 0},
    {0x90009, 12, K::I16, 0, 0},
    // Blocks 0xA0000, 0xB0000, 0xC0000.
    {0xA0001, 0, K::I16, 0, 0},
    {0xB0001, 0, K::WideText, 0, 32},
    {0xC0001, 0, K::U8, 0, 0},
    {0xC0002, 1, K::AnsiText, 0, 34},
};

constexpr DevmodePropertyNumber kNumbers[] = {
    {100, 0x20001}, {102, 0x20002}, {110, 0x20010}, {123, 0x20011}, {303, 0x20011},
    {124, 0x20012}, {304, 0x20012}, {111, 0x20021}, {112, 0x20022}, {114, 0x20023},
    {115, 0x20024}, {116, 0x20031}, {117, 0x20032}, {119, 0x20033}, {120, 0x20034},
    {220, 0x20040}, {224, 0x20041}, {225, 0x20042}, {222, 0x20043}, {321, 0x20043},
    {226, 0x20044}, {322, 0x20044}, {227, 0x20045}, {323, 0x20045}, {228, 0x20046},
    {324, 0x20046},
    {125, 0x30001}, {129, 0x30002}, {300, 0x30002}, {121, 0x30003}, {301, 0x30003},
    {122, 0x30004}, {302, 0x30004}, {126, 0x30005}, {305, 0x30005}, {127, 0x30006},
    {306, 0x30006}, {128, 0x30007}, {307, 0x30007}, {144, 0x30008}, {308, 0x30008},
    {130, 0x30010}, {131, 0x30011}, {309, 0x30011}, {132, 0x30012}, {310, 0x30012},
    {133, 0x30013}, {140, 0x30020}, {311, 0x30020}, {141, 0x30021}, {142, 0x30022},
    {143, 0x30023},
    {221, 0x40001}, {232, 0x40002}, {328, 0x40002}, {229, 0x40003}, {325, 0x40003},
    {230, 0x40004}, {326, 0x40004}, {231, 0x40005}, {327, 0x40005}, {233, 0x40006},
    {329, 0x40006}, {234, 0x40007}, {330, 0x40007}, {235, 0x40008}, {331, 0x40008},
    {250, 0x50001},
    {190, 0x60001}, {191, 0x60002}, {315, 0x60002}, {193, 0x60003}, {316, 0x60003},
    {194, 0x60004}, {317, 0x60004}, {195, 0x60005}, {196, 0x60006}, {318, 0x60006},
    {197, 0x60007},
    {170, 0x70001}, {171, 0x70002}, {312, 0x70002}, {172, 0x70003}, {313, 0x70003},
    {173, 0x70004}, {314, 0x70004}, {174, 0x70005}, {176, 0x70006}, {177, 0x70007},
    {178, 0x70008},
    {150, 0x80001}, {154, 0x80002}, {155, 0x80003}, {156, 0x80004}, {157, 0x80005},
    {158, 0x80006}, {159, 0x80007},
    {200, 0x90001}, {201, 0x90002}, {319, 0x90002}, {202, 0x90003}, {203, 0x90004},
    {204, 0x90005}, {205, 0x90006}, {206, 0x90007}, {207, 0x90008}, {320, 0x90008},
    {208, 0x90009},
    {270, 0xA0001}, {101, 0xB0001}, {261, 0xC0001}, {332, 0xC0001}, {262, 0xC0002},
};

// Direct map of the numbers 100..332.
struct NumberMap {
  DWORD items[233] = {};
  constexpr NumberMap() {
    for (const DevmodePropertyNumber& n : kNumbers) items[n.number - 100] = n.item;
  }
};
constexpr NumberMap kNumberMap{};

}  // namespace

const DevmodeItem* DM_LookupItem(DWORD itemCode) {
  for (const DevmodeItem& item : kItems)
    if (item.code == itemCode) return &item;
  return nullptr;
}

DWORD DM_PropertyToItem(DWORD id) {
  if (id >= 0x10000) return id;
  if (id < 100 || id > 332) return 0;
  return kNumberMap.items[id - 100];
}

DWORD DM_ItemFieldBytes(const DevmodeItem& item) {
  switch (item.kind) {
    case DevmodeItemKind::U8: return 1;
    case DevmodeItemKind::I16:
    case DevmodeItemKind::U16: return 2;
    case DevmodeItemKind::U32: return 4;
    case DevmodeItemKind::Record:
    case DevmodeItemKind::AnsiText: return item.size;
    case DevmodeItemKind::WideText: return 2u * item.size;
    case DevmodeItemKind::Address: return 0;
  }
  return 0;
}

const DevmodeItem* DM_ItemTable(DWORD* count) {
  *count = static_cast<DWORD>(std::size(kItems));
  return kItems;
}

const DevmodePropertyNumber* DM_PropertyNumberTable(DWORD* count) {
  *count = static_cast<DWORD>(std::size(kNumbers));
  return kNumbers;
}
