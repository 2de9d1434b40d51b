/*
 * Checks the three enumerators that CFG_CreateEnumerator hands out for papers, paper sources and
 * string tables, by running them over small tables built in memory. Each enumerator is an object
 * of function pointers that takes itself as first argument and keeps a cursor. First, Next, Select
 * and the finders move that cursor, and the getters and setters then act on the record under it,
 * so the order of calls within a test matters. An enumerator is used from its creation until
 * Release, while the test's own vector holds the records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/object/enumerators.h"
#include "contracts/config/paper_records.h"

namespace {

std::vector<PaperRecord> Papers() {
  // One record more than is filled in: the fourth stays all zero and ends the list, which is why
  // the walk below counts 3.
  std::vector<PaperRecord> list(4);
  std::memset(list.data(), 0, list.size() * sizeof(PaperRecord));
  auto set = [](PaperRecord& r, SHORT kind, SHORT id, const char16_t* name, DWORD flags) {
    r.kind = kind;
    r.paperId = id;
    // Copies the characters without a terminator, two bytes each; the name ends properly only
    // because the records were zeroed first.
    std::memcpy(r.name, name, std::char_traits<char16_t>::length(name) * 2);
    r.width = 2100;
    r.length = 2970;
    r.flags = flags;
    r.value = id * 10;
  };
  set(list[0], 1, 1, u"Letter", 0x100);
  set(list[1], 9, 9, u"A4", 0x4000);
  set(list[2], 256, 256, u"Custom", 0);
  return list;
}

TEST(PaperEnumerator, FindSelectWalk) {
  std::vector<PaperRecord> list = Papers();
  void* out = nullptr;
  ASSERT_TRUE(CFG_CreateEnumerator(ENUMKIND_Paper, list.data(), &out));
  auto* e = static_cast<PaperEnumerator*>(out);
  EXPECT_TRUE(e->FindById(e, 9));
  // Field 3 gives the zero-based position, 1 for A4, whose kind and id are both 9.
  EXPECT_EQ(e->Get(e, 3), 1);
  EXPECT_EQ(e->Get(e, 2), 9);
  EXPECT_EQ(std::u16string(e->Name(e, 1)), u"A4");
  EXPECT_EQ(e->Name(e, 2), nullptr);
  EXPECT_FALSE(e->FindById(e, 77));
  EXPECT_EQ(e->current, list.data());  // back at the first record
  EXPECT_TRUE(e->FindByName(e, u"Custom"));
  EXPECT_EQ(e->Get(e, 1), 256);
  EXPECT_TRUE(e->FindByKind(e, 1));
  // The argument is a flag number, neither a mask nor a bit position: Letter has only 0x100 set,
  // yet number 1 tests true.
  EXPECT_TRUE(e->TestFlag(e, 1));
  EXPECT_FALSE(e->TestFlag(e, 7));
  EXPECT_FALSE(e->TestFlag(e, 15));
  EXPECT_TRUE(e->Select(e, 2));
  EXPECT_FALSE(e->Select(e, 3));  // equal to the count: cursor unchanged
  EXPECT_EQ(e->Get(e, 1), 256);
  // The refused Select left the cursor on Custom, so the value is 256 * 10.
  EXPECT_EQ(e->Value(e), 2560u);
  int n = 0;
  for (BOOL ok = e->First(e); ok; ok = e->Next(e)) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(e->Next(e));
  LONG size[2], area[4];
  // No size has been stored through the enumerator yet; the next test gets TRUE after SetSize2.
  EXPECT_FALSE(e->GetSize(e, size, area));
  e->Release(e);
}

TEST(PaperEnumerator, OnlyTheUserRecordTakesASize) {
  std::vector<PaperRecord> list = Papers();
  void* out = nullptr;
  ASSERT_TRUE(CFG_CreateEnumerator(ENUMKIND_Paper, list.data(), &out));
  auto* e = static_cast<PaperEnumerator*>(out);
  // SetSize keeps the low 16 bits of each value: 0x12345678 is stored as 0x5678 and 0x00010BB8 as
  // 0x0BB8.
  const DWORD size[2] = {0x12345678, 0x00010BB8};
  const LONG area[4] = {10, 20, 30, 40};
  ASSERT_TRUE(e->FindById(e, 9));
  EXPECT_FALSE(e->SetSize(e, size, area));
  ASSERT_TRUE(e->FindById(e, 256));
  // The record is the right one here, so the missing area alone makes the call fail.
  EXPECT_FALSE(e->SetSize(e, size, nullptr));
  EXPECT_TRUE(e->SetSize(e, size, area));
  EXPECT_EQ(list[2].width, 0x5678);
  EXPECT_EQ(list[2].length, 0x0BB8);
  // Both values exceed 16 bits. Cut to a word, 70000 would read back as 4464, so GetSize must
  // return what SetSize2 took in full.
  const LONG full[2] = {70000, 80000};
  EXPECT_TRUE(e->SetSize2(e, full, area));
  LONG gotSize[2], gotArea[4];
  ASSERT_TRUE(e->GetSize(e, gotSize, gotArea));
  EXPECT_EQ(gotSize[0], 70000);
  EXPECT_EQ(gotArea[3], 40);
  e->Release(e);
}

TEST(PaperSourceEnumerator, FieldsAndNames) {
  std::vector<PaperSourceRecord> list(3);
  std::memset(list.data(), 0, list.size() * sizeof(PaperSourceRecord));
  list[0].sourceId = 7;
  list[1].sourceId = 15;
  void* out = nullptr;
  // A lone zero record is a list without sources; creation fails and leaves out null.
  std::vector<PaperSourceRecord> empty(1);
  std::memset(empty.data(), 0, sizeof(PaperSourceRecord));
  EXPECT_FALSE(CFG_CreateEnumerator(ENUMKIND_PaperSource, empty.data(), &out));
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(CFG_CreateEnumerator(ENUMKIND_PaperSource, list.data(), &out));
  auto* e = static_cast<PaperSourceEnumerator*>(out);
  EXPECT_TRUE(e->FindById(e, 15));
  EXPECT_TRUE(e->Set(e, 2, 44));
  EXPECT_EQ(e->Get(e, 2), 44);
  // With a null buffer, Name only reports the field's size in bytes: 36 is 18 wide characters, 18
  // the same count of narrow ones, 68 is 34 wide ones. An unknown name number gives 0.
  EXPECT_EQ(e->Name(e, 1, TRUE, nullptr), 36u);
  EXPECT_EQ(e->Name(e, 1, FALSE, nullptr), 18u);
  EXPECT_EQ(e->Name(e, 2, FALSE, nullptr), 68u);
  EXPECT_EQ(e->Name(e, 3, FALSE, nullptr), 0u);
  // The text has 21 characters; 17 are kept so that the terminator fits in the 18-byte field.
  EXPECT_TRUE(e->SetName(e, 1, FALSE, "A very long tray name"));
  EXPECT_EQ(std::string(list[1].shortName), "A very long tray ");
  EXPECT_TRUE(e->SetName(e, 1, TRUE, u"Tray 2"));
  WCHAR wide[18];
  EXPECT_EQ(e->Name(e, 1, TRUE, wide), 36u);
  EXPECT_EQ(std::u16string(wide), u"Tray 2");
  std::u16string longName(40, u'n');
  EXPECT_TRUE(e->SetName(e, 2, TRUE, longName.c_str()));
  // 40 characters are cut to 33 plus the terminator, filling the 34-character field of the
  // caller's own record.
  EXPECT_EQ(std::u16string(list[1].name).size(), 33u);
  EXPECT_FALSE(e->Next(e));
  EXPECT_TRUE(e->First(e));
  EXPECT_TRUE(e->Next(e));
  e->Release(e);
}

// A string table of the font substitution layout.
std::vector<BYTE> Table(const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
  // Reserves the 12-byte header, which can only be filled in once the entries' total size is
  // known.
  std::vector<BYTE> bytes(12, 0);
  WORD number = 1;
  for (const auto& [key, value] : entries) {
    for (char16_t c : key) bytes.push_back(c & 0xFF), bytes.push_back(c >> 8);
    bytes.push_back(0), bytes.push_back(0);
    for (char16_t c : value) bytes.push_back(c & 0xFF), bytes.push_back(c >> 8);
    bytes.push_back(0), bytes.push_back(0);
    // An entry ends with its number as a little-endian word, starting from 1, and a zero word.
    // Only the low byte is stored, so numbers hold up to 255.
    bytes.push_back(static_cast<BYTE>(number++)), bytes.push_back(0);
    bytes.push_back(0), bytes.push_back(0);
  }
  // An empty key closes the table and counts in both size words: Arial/Helvetica takes 12 + 20 + 4
  // bytes, plus 2 here, 38 in all.
  bytes.push_back(0), bytes.push_back(0);
  DM_StoreU32(bytes.data(), static_cast<DWORD>(bytes.size() - 12));
  DM_StoreU32(bytes.data() + 4, static_cast<DWORD>(bytes.size() - 12));
  DM_StoreU32(bytes.data() + 8, static_cast<DWORD>(entries.size()));
  return bytes;
}

StringTableEnumerator* TableEnumerator(std::vector<BYTE>& table) {
  void* out = nullptr;
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void; after a failure the
  // caller receives a null pointer.
  EXPECT_TRUE(CFG_CreateEnumerator(ENUMKIND_StringTable, table.data(), &out));
  return static_cast<StringTableEnumerator*>(out);
}

TEST(StringTableEnumerator, LookupAndWalk) {
  std::vector<BYTE> table = Table({{u"Arial", u"Helvetica"}, {u"Times", u"CG Times"}});
  StringTableEnumerator* e = TableEnumerator(table);
  ASSERT_TRUE(e->Lookup(e, u"Times", 1));
  EXPECT_EQ(std::u16string(e->Get(e, 2)), u"CG Times");
  EXPECT_EQ(e->Value(e, 2), 2u);
  EXPECT_FALSE(e->Lookup(e, u"Courier", 1));
  // Empty and null keys are plain misses, although the table itself closes with an empty key.
  EXPECT_FALSE(e->Lookup(e, u"", 1));
  EXPECT_FALSE(e->Lookup(e, nullptr, 1));
  ASSERT_TRUE(e->First(e));
  EXPECT_EQ(std::u16string(e->Get(e, 1)), u"Arial");
  ASSERT_TRUE(e->Next(e));
  EXPECT_EQ(std::u16string(e->Get(e, 2)), u"CG Times");
  EXPECT_FALSE(e->Next(e));
  e->Release(e);
}

TEST(StringTableEnumerator, SeventeenKeysInOneBucketAreFoundThroughTheChain) {
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  for (int i = 0; i < 17; ++i) {
    // Keys of two units whose sums are all 0x80 + 16 k: bucket 0.
    std::u16string key = {static_cast<char16_t>(0x40 + 16 * i), u'@'};
    entries.push_back({key, u"v" + std::u16string(1, static_cast<char16_t>(u'a' + i))});
  }
  std::vector<BYTE> table = Table(entries);
  StringTableEnumerator* e = TableEnumerator(table);
  // Each key has its own value, from "va" to "vq", so a match on the bucket alone would return a
  // wrong one.
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(e->Lookup(e, entries[i].first.c_str(), 1)) << i;
    EXPECT_EQ(std::u16string(e->Get(e, 2)), entries[i].second);
  }
  e->Release(e);
}

TEST(StringTableEnumerator, IndexFollowsTheEntriesNotTheCountWord) {
  std::vector<BYTE> table = Table({{u"Arial", u"Helvetica"}, {u"Times", u"CG Times"}, {u"Courier", u"Letter Gothic"}});
  DM_StoreU32(table.data() + 8, 1);  // the count word says one entry
  StringTableEnumerator* e = TableEnumerator(table);
  EXPECT_TRUE(e->Lookup(e, u"Courier", 1));
  EXPECT_EQ(std::u16string(e->Get(e, 2)), u"Letter Gothic");
  e->Release(e);
  DM_StoreU32(table.data() + 8, 5000);  // or thousands
  e = TableEnumerator(table);
  // A count far above the three entries present must neither hide a real key nor turn a missing
  // one into a hit.
  EXPECT_TRUE(e->Lookup(e, u"Arial", 1));
  EXPECT_FALSE(e->Lookup(e, u"Symbol", 1));
  e->Release(e);
}

TEST(StringTableEnumerator, DamagedOrEmptyTables) {
  void* out = nullptr;
  // A null string table still yields an enumerator, one without entries, whereas a null paper list
  // is refused at the end of this test.
  ASSERT_TRUE(CFG_CreateEnumerator(ENUMKIND_StringTable, nullptr, &out));
  auto* none = static_cast<StringTableEnumerator*>(out);
  EXPECT_FALSE(none->First(none));
  EXPECT_FALSE(none->Lookup(none, u"Arial", 1));
  none->Release(none);
  std::vector<BYTE> table = Table({{u"Arial", u"Helvetica"}});
  DM_StoreU32(table.data() + 4, 0);  // used bytes 0: no entries
  StringTableEnumerator* e = TableEnumerator(table);
  EXPECT_FALSE(e->First(e));
  e->Release(e);
  // An entry cut off by the used-bytes word is not read past it.
  std::vector<BYTE> cut = Table({{u"Arial", u"Helvetica"}});
  // Eight bytes do not even cover the first key, which takes 12 with its terminator, so neither
  // the walk nor the lookup may report it.
  DM_StoreU32(cut.data() + 4, 8);
  e = TableEnumerator(cut);
  EXPECT_FALSE(e->First(e));
  EXPECT_FALSE(e->Lookup(e, u"Arial", 1));
  e->Release(e);
  // The same table was accepted as ENUMKIND_StringTable above, so it is the kind 4 that is
  // refused.
  EXPECT_FALSE(CFG_CreateEnumerator(4, table.data(), &out));
  EXPECT_FALSE(CFG_CreateEnumerator(ENUMKIND_Paper, nullptr, &out));
}

}  // namespace
