/*
 * Turns a settings stream of an older generation into the current settings block, in two passes.
 * The caller picks a generation with SettingsGenerationOf, MDL_ReadOldSettings decodes the stream
 * into an OldSettingsRecord, and MDL_ConvertOldSettings moves that record into the block. Both
 * passes ask OldSlotOf whether a generation knows an item and how wide it is, so the reader and
 * the converter cannot disagree about the layout. Reading errors travel through the status of the
 * stream context: once it is 0, the helpers here stop moving the cursor and the loops end.
 */
#include "config/options/settings_older_generations.h"

#include <cstdint>

#include "config/options/settings_block_layout.h"
#include "config/options/settings_stream.h"

using G = SettingsGeneration;

namespace {

inline constexpr BYTE kTagArrayOfModule = 3;
inline constexpr BYTE kTagArraySlotId = 1;  // where the record keeps the module-level array

// Section tags of the older streams and how many field ids each generation knows (ids run
// without gaps from 1); 0: the generation does not know the tag. Tags 3 and 7 are known to all.
struct GenerationTable {
  G generation;
  // The highest id accepted for each tag. G314 holds 14 for tag 4, so ids 1 to 14 are read and id
  // 15 makes the reading fail.
  BYTE known[kOldMaxTag + 1];  // by tag
};
//                                   tag: 0  1  2  3  4   5  6   7  8   9
constexpr GenerationTable kGenerations[] = {
    {G::G300, {0, 7, 1, 1, 9, 2, 9, 2, 13, 0}},     {G::G30A, {0, 7, 1, 1, 9, 2, 9, 2, 14, 0}},
    {G::G314, {0, 7, 1, 1, 14, 2, 25, 2, 14, 0}},   {G::G31E, {0, 7, 2, 1, 15, 2, 25, 2, 14, 0}},
    {G::G328, {0, 7, 2, 1, 17, 2, 25, 2, 14, 8}},   {G::G400, {0, 12, 1, 1, 15, 4, 34, 2, 14, 9}},
    {G::G40A, {0, 12, 1, 1, 17, 4, 35, 2, 15, 9}},  {G::G414, {0, 12, 1, 1, 17, 4, 36, 2, 15, 9}},
    {G::G428, {0, 12, 1, 1, 17, 4, 36, 2, 15, 10}}, {G::G432, {0, 12, 3, 1, 18, 4, 36, 2, 15, 13}},
    {G::G43C, {0, 15, 3, 1, 18, 4, 36, 2, 15, 13}}, {G::G446, {0, 15, 3, 1, 24, 4, 36, 2, 15, 13}},
    {G::G45A, {0, 15, 3, 1, 44, 4, 36, 2, 15, 13}},
};

// Null for a generation without a row, G::Current among them; the reader then fails and the
// converter does nothing.
const GenerationTable* TableOf(G g) {
  for (const GenerationTable& t : kGenerations)
    if (t.generation == g) return &t;
  return nullptr;
}

constexpr WORD V(G g) { return static_cast<WORD>(g); }
// Compares the numeric values of the enumerators, so the older generations must keep values that
// rise with age order.
bool From(G g, G first) { return V(g) >= V(first); }
bool Within(G g, G first, G last) { return V(g) >= V(first) && V(g) <= V(last); }

// The array slots and their place in the record's element pool.
struct ArraySlot {
  BYTE tag, id;
};
// The position in this list is the row of the record's element pool. Each item that OldSlotOf
// describes with a non-zero maxCount needs an entry here, because ReadArray writes through the
// pointer found by this lookup without testing it for null.
constexpr ArraySlot kArraySlots[kOldArraySlots] = {
    {2, 2},  {kTagArrayOfModule, kTagArraySlotId},
    {5, 1},  {5, 2},
    {5, 4},  {6, 22},
    {6, 23}, {6, 30},
    {6, 31}, {6, 32},
    {8, 5},  {8, 14},
    {9, 3},  {9, 4},
    {9, 7},  {9, 8},
    {9, 11}, {9, 12},
};

int ArrayIndex(BYTE tag, BYTE id) {
  for (int i = 0; i < kOldArraySlots; ++i)
    if (kArraySlots[i].tag == tag && kArraySlots[i].id == id) return i;
  return -1;
}

// A slot is the element width in bits and the largest element count; a count of 0 marks a scalar,
// which is kept in the record's value table instead of the element pool.
constexpr OldSlot S8{8, 0}, S16{16, 0}, S32{32, 0};
constexpr OldSlot A16(BYTE n) { return OldSlot{16, n}; }

OldSlot Section1Slot(BYTE id) {
  switch (id) {
    case 2:
    case 4:
    case 6: return S32;
    case 1:
    case 3:
    case 5:
    case 7:
    case 11: return S16;
    default: return S8;  // 8 to 10, 12 to 15
  }
}

// Ids 1 to 9 have the same width in every generation. Above that the meaning of an id depends on
// the generation: id 16 is 32 bits wide in G328 but 8 bits from G400 on.
OldSlot Section4Slot(G g, BYTE id) {
  if (id == 5 || id == 6 || id == 8) return S32;
  if (id <= 9) return S16;
  if (V(g) < V(G::G400)) return id >= 15 ? S32 : S16;  // 10 to 14 16-bit, 15 to 17 32-bit
  switch (id) {
    case 16:
    case 42:
    case 43:
    case 44: return S8;
    case 17:
    case 35:
    case 39:
    case 40: return S32;
    default: return S16;
  }
}

// Ids 22 and 23 are arrays of 100 before G400 and 16-bit scalars afterwards, so the generation
// must be known before either is read or fetched from the record.
OldSlot Section6Slot(G g, BYTE id) {
  if (id == 1) return S32;
  if (id <= 9) return S16;
  if (V(g) < V(G::G400)) {
    if (id >= 14 && id <= 19) return S8;
    if (id == 21 || id == 24) return S8;
    if (id == 22) return OldSlot{32, 100};
    if (id == 23) return A16(100);
    return S16;  // 10 to 13, 20, 25
  }
  if (id == 13 || id == 14) return S32;
  // These counts match the number of entries ConvertSection6 packs; change both together.
  if (id >= 30 && id <= 32) return A16(g == G::G45A ? 100 : 20);
  if (id == 33 || id == 34) return S8;
  return S16;
}

OldSlot Section8Slot(BYTE id) {
  if (id == 4) return S32;
  if (id == 5 || id == 14) return A16(65);
  return S16;
}

OldSlot Section9Slot(G g, BYTE id) {
  switch (id) {
    case 3:
    case 4:
    case 7:
    case 8: return A16(16);
    case 11:
    case 12: return A16(30);
    case 5: return g == G::G328 ? S32 : S8;
    case 6: return S32;
    default: return S8;  // 1, 2, 9, 10, 13
  }
}

// Shifting a 32-bit value by 32 is undefined, so the full width is handled apart. A width of 8
// gives 0xFF.
DWORD Mask(BYTE bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// --- reading ---

void Fail(SettingsStreamContext* c) { c->status = 0; }

// The last pointer is inclusive: a cursor equal to it still has one byte to read. The addresses
// are compared as integers because Skip may have moved the cursor beyond the buffer.
bool DescriptorLeft(const SettingsStreamContext* c) {
  const auto at = reinterpret_cast<std::uintptr_t>(c->descriptorCursor);
  const auto last = reinterpret_cast<std::uintptr_t>(c->descriptorLast);
  return c->descriptorCursor != nullptr && c->descriptorLast != nullptr && at <= last;
}

// A result of 0 means either the end of a list or a failure. Both stop the callers' loops, and the
// status tells them apart.
BYTE NextId(SettingsStreamContext* c) {
  if (c->status == 0) return 0;
  if (!DescriptorLeft(c)) {
    Fail(c);
    return 0;
  }
  return *c->descriptorCursor++;
}

// Does not test for the end itself. A cursor moved past the last byte is caught by the next
// NextId, which fails the stream.
void Skip(SettingsStreamContext* c, std::uint64_t n) {
  if (c->status != 0) c->descriptorCursor += n;
}

// Stores the elements the stream holds and leaves the rest of the row as it was, so a shorter
// array does not clear what follows it.
void ReadArray(SettingsStreamContext* c, OldSlot slot, DWORD* elements) {
  DWORD length = 0;
  DWORD extensions = 0;
  if (!MDL_StreamReadLength(c, slot.maxCount, TRUE, &length, &extensions)) return;
  for (DWORD k = 0; k < length && c->status != 0; ++k) {
    const DWORD v = static_cast<DWORD>(MDL_StreamReadValue(c));
    if (c->status != 0) elements[k] = v & Mask(slot.bits);
  }
  // The cursor must pass the extension bytes and two more before the next id can be read;
  // otherwise the caller would take one of them for an id.
  Skip(c, static_cast<std::uint64_t>(extensions) + 2);
}

void ReadSection(G g, BYTE tag, SettingsStreamContext* c, OldSettingsRecord* r) {
  Skip(c, 1);  // the section's type byte
  BYTE id = NextId(c);
  while (id != 0 && c->status != 0) {
    const OldSlot slot = OldSlotOf(g, tag, id);
    // An unknown id ends the reading as a failure, since without a slot neither its width nor its
    // being an array is known.
    if (slot.bits == 0) {
      Fail(c);
      return;
    }
    if (slot.maxCount != 0) {
      ReadArray(c, slot, OldArrayOf(r, tag, id));
    } else {
      const DWORD v = static_cast<DWORD>(MDL_StreamReadValue(c));
      // Cut to the item's width, so that a sign-extended value does not carry high bits into the
      // record: -1 in a 16-bit item is kept as 0xFFFF.
      if (c->status != 0) r->value[tag][id] = v & Mask(slot.bits);
      Skip(c, 1);
    }
    id = NextId(c);
  }
}

// --- conversion ---

class Converter {
 public:
  Converter(G g, const OldSettingsRecord* r, BYTE* block) : g_(g), r_(r), block_(block) {}

  bool Knows(BYTE tag, BYTE id) const { return OldSlotOf(g_, tag, id).bits != 0; }
  // Reads the record without asking Knows, so callers first make sure that the generation has the
  // item, and that it is a scalar there.
  DWORD Old(BYTE tag, BYTE id) const { return r_->value[tag][id]; }
  const DWORD* OldArray(BYTE tag, BYTE id) const { return OldArrayOf(r_, tag, id); }

  // The lookup result is dereferenced unchecked, so the pair must name an existing field. The
  // static_assert below covers the move tables, but not the pairs written out in the conversion
  // functions.
  static const SettingsField& Field(BYTE section, BYTE id) { return *FindSettingsField(section, id); }
  LONG Get(BYTE section, BYTE id, std::size_t k = 0) const { return GetSettingsField(block_, Field(section, id), k); }
  void Set(BYTE section, BYTE id, DWORD v, std::size_t k = 0) {
    SetSettingsField(block_, Field(section, id), static_cast<LONG>(v), k);
  }
  // Adds to what the block already holds; bits set before the conversion stay set.
  void Or(BYTE section, BYTE id, DWORD bits) { Set(section, id, static_cast<DWORD>(Get(section, id)) | bits); }

  // A plain move of a scalar the generation knows.
  void Move(BYTE tag, BYTE id, BYTE section, BYTE to) {
    if (Knows(tag, id)) Set(section, to, Old(tag, id));
  }
  // A 16-bit array into a wide text field: terminated, at most the field's length less one.
  void MoveText(BYTE tag, BYTE id, BYTE section, BYTE to) {
    if (!Knows(tag, id)) return;
    const SettingsField& f = Field(section, to);
    const DWORD* chars = OldArray(tag, id);
    bool ended = false;
    for (std::size_t k = 0; k < f.count; ++k) {
      // Writes the whole field, with zeros after the first terminator and in the last element. A
      // field of 4 given A, B, C, D ends as A, B, C, 0.
      const DWORD ch = ended || k + 1 >= f.count ? 0 : chars[k];
      if (ch == 0) ended = true;
      SetSettingsField(block_, f, static_cast<LONG>(ch), k);
    }
  }
  G generation() const { return g_; }

 private:
  G g_;
  const OldSettingsRecord* r_;
  BYTE* block_;
};

struct PlainMove {
  BYTE tag, id, section, to;
};

// Moves of every generation that knows the old item; the generation-bound rows follow.
constexpr PlainMove kSection1Moves[] = {
    {1, 1, 1, 12}, {1, 2, 1, 13}, {1, 3, 1, 2},   {1, 4, 1, 1},   {1, 5, 1, 14},  {1, 6, 1, 15},  {1, 7, 1, 16},
    {1, 8, 1, 17}, {1, 9, 1, 18}, {1, 10, 1, 19}, {1, 11, 1, 20}, {1, 13, 1, 22}, {1, 14, 1, 23}, {1, 15, 1, 24},
};
constexpr PlainMove kSection4EarlyMoves[] = {
    {4, 1, 4, 15}, {4, 2, 4, 16}, {4, 3, 4, 2}, {4, 4, 4, 3}, {4, 5, 4, 4}, {4, 6, 4, 5}, {4, 7, 4, 8}, {4, 8, 4, 1},
};
constexpr PlainMove kSection4LateMoves[] = {
    {4, 9, 4, 17},  {4, 11, 4, 10}, {4, 12, 4, 6},  {4, 13, 4, 7},  {4, 14, 4, 11}, {4, 15, 4, 18}, {4, 17, 4, 13},
    {4, 18, 4, 14}, {4, 19, 4, 25}, {4, 20, 4, 26}, {4, 21, 4, 21}, {4, 22, 4, 22}, {4, 23, 4, 23}, {4, 24, 4, 24},
    {4, 25, 4, 42}, {4, 26, 4, 27}, {4, 27, 4, 29}, {4, 28, 4, 30}, {4, 29, 4, 31}, {4, 30, 4, 32}, {4, 31, 4, 33},
    {4, 32, 4, 34}, {4, 33, 4, 35}, {4, 34, 4, 28}, {4, 35, 4, 36}, {4, 36, 4, 37}, {4, 37, 4, 38}, {4, 38, 4, 39},
    {4, 39, 4, 40}, {4, 40, 4, 41}, {4, 41, 4, 45}, {4, 42, 4, 46}, {4, 43, 4, 47}, {4, 44, 4, 48},
};
constexpr PlainMove kSection6LateMoves[] = {
    {6, 10, 6, 10}, {6, 11, 6, 11}, {6, 12, 6, 12}, {6, 13, 6, 13}, {6, 14, 6, 14}, {6, 15, 6, 15},
    {6, 16, 6, 16}, {6, 17, 6, 17}, {6, 18, 6, 18}, {6, 19, 6, 19}, {6, 20, 6, 20}, {6, 21, 6, 21},
    {6, 22, 6, 22}, {6, 23, 6, 23}, {6, 24, 6, 24}, {6, 25, 6, 25}, {6, 26, 6, 26}, {6, 27, 6, 27},
    {6, 28, 6, 28}, {6, 29, 6, 29}, {6, 33, 6, 31}, {6, 35, 6, 33},
};
constexpr PlainMove kSection8Moves[] = {
    {8, 1, 7, 1}, {8, 2, 7, 2},   {8, 3, 7, 3},   {8, 4, 7, 4},   {8, 6, 7, 6},   {8, 7, 7, 7},   {8, 8, 7, 8},
    {8, 9, 7, 9}, {8, 10, 7, 10}, {8, 11, 7, 11}, {8, 12, 7, 12}, {8, 13, 7, 13}, {8, 15, 7, 15},
};

// Evaluated at compile time. The bounds are tested before the index table is read, so a mistyped
// section or id stops the build.
template <std::size_t N>
constexpr bool DestinationsExist(const PlainMove (&moves)[N]) {
  for (const PlainMove& m : moves)
    if (m.section > kMaxSettingsSectionTag || m.to > kMaxSettingsFieldId || kSettingsFieldIndex.at[m.section][m.to] < 0)
      return false;
  return true;
}
static_assert(DestinationsExist(kSection1Moves) && DestinationsExist(kSection4EarlyMoves) &&
              DestinationsExist(kSection4LateMoves) && DestinationsExist(kSection6LateMoves) &&
              DestinationsExist(kSection8Moves));

template <std::size_t N>
void MoveAll(Converter& c, const PlainMove (&moves)[N]) {
  for (const PlainMove& m : moves) c.Move(m.tag, m.id, m.section, m.to);
}

// Section 1 keeps its item 12 only from the last generation on.
void ConvertSection1(Converter& c) {
  MoveAll(c, kSection1Moves);
  if (c.generation() == G::G45A) c.Move(1, 12, 1, 21);
}

// Item 1 belongs to section 4 of the current block. Item 2 is a 16-bit scalar before G432 and an
// array of 100 from then on, so the array may be fetched only after the generation test.
void ConvertSection2(Converter& c) {
  c.Move(2, 1, 4, 19);
  if (!From(c.generation(), G::G432)) return;
  const DWORD* boxes = c.OldArray(2, 2);
  for (std::size_t k = 0; k < kOldMaxElements; ++k) c.Set(2, 1, boxes[k], k);
  c.Move(2, 3, 2, 2);
}

inline constexpr DWORD kOldInsertedSheets = 0x400000;
inline constexpr DWORD kOldRelocatedBit = 0x08000000;
inline constexpr DWORD kRelocatedBit = 0x10000000;

void ConvertSection4(Converter& c) {
  const G g = c.generation();
  // Must come first: it writes old item 8 to field 1 of section 4, which the steps below extend or
  // read back.
  MoveAll(c, kSection4EarlyMoves);
  if (Within(g, G::G314, G::G328)) {
    // Trimming was a bit of the flag word and three separate values.
    if (c.Old(4, 8) & kOldInsertedSheets) {
      // Bit 0x01 is set whenever the flag is present. With item 10 equal to 1 and item 11 equal to
      // 0 the result is 0x07; with item 10 equal to 0 and item 11 equal to 1 it is 0x01.
      DWORD trim = 0x01;
      if (c.Old(4, 10) == 1) trim |= 0x02;
      if (c.Old(4, 11) == 0) trim |= 0x04;
      c.Or(4, 9, trim);
      c.Set(4, 10, c.Old(4, 12));
    }
    if (From(g, G::G31E) && c.Old(4, 15) != 0) c.Set(4, 11, 1);
    if (g == G::G328) {
      const DWORD low = c.Old(4, 17) & 0xFFFF;
      c.Set(4, 18, low);
      // Only the low 16 bits of item 17 count here: a value of 0x10000 is stored as 0 and, with
      // item 16 non-zero, sets the flag.
      if (c.Old(4, 16) != 0 && low == 0) c.Or(4, 1, kOldInsertedSheets);
    }
    return;
  }
  if (!From(g, G::G400)) return;
  MoveAll(c, kSection4LateMoves);
  const DWORD trimBits = c.Old(4, 10) & 0xFF;
  // The three bits changed places: old 0x04 becomes 0x01, 0x01 becomes 0x02 and 0x02 becomes 0x04.
  // An old value of 0x05 therefore gives 0x03.
  c.Or(4, 9, ((trimBits & 0x04) ? 0x01u : 0u) | ((trimBits & 0x01) ? 0x02u : 0u) | ((trimBits & 0x02) ? 0x04u : 0u));
  if (From(g, G::G40A)) {
    // Output bins were counted from 1.
    const DWORD bin = c.Old(4, 16);
    // Bins 1 to 16 become 0 to 15, and 18 to 20 become 17 to 19. For 0, 17 and anything above 20
    // the field keeps what the block held.
    if ((bin >= 1 && bin <= 16) || (bin >= 18 && bin <= 20)) c.Set(4, 12, bin - 1);
  }
  if (From(g, G::G446)) {
    const DWORD flags = static_cast<DWORD>(c.Get(4, 1));
    // The flag moved up one bit, so 0x08000001 becomes 0x10000001. The old bit is cleared so that
    // it is not read with its present meaning.
    if (flags & kOldRelocatedBit) c.Set(4, 1, (flags & ~kOldRelocatedBit) | kRelocatedBit);
  }
}

void ConvertSection5(Converter& c) {
  if (From(c.generation(), G::G400)) return;  // the names of later generations are not kept
  c.MoveText(5, 1, 5, 1);
  c.MoveText(5, 2, 5, 2);
}

// Media codes of the cover sources of the middle generations; 0 leaves the field.
DWORD CoverSourceCode(DWORD old) {
  constexpr DWORD kCodes[] = {1, 1, 3, 2, 264, 4, 265, 402, 403, 404, 405, 406};
  // Old values 0 and 1 both give 1, and 4 gives 264. Values of 12 and above fall outside the table
  // and give 0.
  return old < sizeof(kCodes) / sizeof(kCodes[0]) ? kCodes[old] : 0;
}

DWORD InsertSourceCode(DWORD old) {
  // The reader kept only 16 bits, so the sign is restored here: 0xFFFF becomes -1 again rather
  // than 65535.
  const SHORT v = static_cast<SHORT>(old & 0xFFFF);
  if (v == 400) return 1;
  if (v == 401) return 265;
  return static_cast<DWORD>(static_cast<LONG>(v));
}

inline constexpr DWORD kFrontCover = 0x01, kBackCover = 0x02, kGroupA = 0x04, kGroupB = 0x08, kTabs = 0x10;
inline constexpr DWORD kTenBits = 0x3FF;

// The middle generations kept the inserted sheets as separate fields by purpose; the current
// block keeps them in mode-dependent fields and packed page entries.
void ConvertInsertsOfMiddleGenerations(Converter& c) {
  // Replaces the value that ConvertSection6 has just moved from old item 7, so this function must
  // run after those moves.
  c.Set(6, 7, c.Old(6, 10));
  // Here and below, a value outside the accepted range is dropped and the field keeps what the
  // block held.
  if (c.Old(6, 12) <= 1) c.Set(6, 11, c.Old(6, 12));
  c.Set(6, 13, c.Old(6, 13) & 0xFF);
  const DWORD covers = c.Old(6, 14);
  if (covers & 0x01) {
    c.Or(6, 10, kFrontCover);
    if (c.Old(6, 15) <= 3) c.Set(6, 15, c.Old(6, 15));
    if (const DWORD code = CoverSourceCode(c.Old(6, 16))) c.Set(6, 17, code);
  }
  if (covers & 0x02) {
    c.Or(6, 10, kBackCover);
    if (c.Old(6, 17) <= 3) c.Set(6, 16, c.Old(6, 17));
    if (const DWORD code = CoverSourceCode(c.Old(6, 18))) c.Set(6, 18, code);
  }
  switch (c.Old(6, 19)) {
    case 0: c.Or(6, 10, kGroupA); break;
    case 1: c.Or(6, 10, kGroupB); break;
    case 2: c.Or(6, 10, kTabs); break;
    default: break;
  }
  struct ModeFields {
    DWORD bit;
    BYTE type, source, shift, count;
  };
  // The shift is the place of each mode's ten-bit page number within a packed entry of field 30:
  // tabs lowest, group A at bit 10, group B at bit 20.
  constexpr ModeFields kModes[] = {{kGroupA, 21, 25, 10, 28}, {kGroupB, 22, 26, 20, 29}, {kTabs, 23, 24, 0, 27}};
  // Read back from the block, so mode bits that were set there before the conversion count too.
  // The loop handles the first match in table order and then stops, giving group A precedence over
  // group B and tabs.
  const DWORD inserts = static_cast<DWORD>(c.Get(6, 10));
  for (const ModeFields& m : kModes) {
    if (!(inserts & m.bit)) continue;
    if (c.Old(6, 21) <= 3) c.Set(6, m.type, c.Old(6, 21));
    c.Set(6, m.source, InsertSourceCode(c.Old(6, 20)));
    const DWORD* pages = c.OldArray(6, 23);
    DWORD count = 0;
    for (std::size_t k = 0; k < 20; ++k) {
      const DWORD page = pages[k] & kTenBits;
      const DWORD entry = static_cast<DWORD>(c.Get(6, 30, k));
      // Replaces this mode's ten bits and keeps the rest of the entry. Page 5 of group B is stored
      // as 0x500000.
      c.Set(6, 30, (entry & ~(kTenBits << m.shift)) | (page << m.shift), k);
      // Empty places are not closed up: pages 3, 0, 7 stay at indexes 0, 1 and 2 while the count
      // is 2.
      if (page != 0) ++count;
    }
    c.Set(6, m.count, count);
    break;
  }
  // Tests the tab bit itself, not the mode chosen by the loop, so these fields are set even if a
  // group was handled above.
  if (inserts & kTabs) {
    if (c.Old(6, 24) <= 1) c.Set(6, 12, c.Old(6, 24));
    c.Set(6, 14, c.Old(6, 25) & 0xFF);
  }
}

void ConvertSection6(Converter& c) {
  const G g = c.generation();
  c.Move(6, 1, 6, 1);
  for (BYTE id = 2; id <= 8; ++id) c.Move(6, id, 6, id);
  // G300 has an item 9 as well, so the test in Move would let it through; the generation check is
  // what keeps it out.
  if (g != G::G300) c.Move(6, 9, 6, 9);
  if (Within(g, G::G314, G::G328)) {
    ConvertInsertsOfMiddleGenerations(c);
    return;
  }
  if (!From(g, G::G400)) return;
  for (const PlainMove& m : kSection6LateMoves) c.Move(m.tag, m.id, m.section, m.to);
  // The three page lists became one packed entry per index.
  const std::size_t entries = g == G::G45A ? 100 : 20;
  const DWORD* tabs = c.OldArray(6, 30);
  const DWORD* groupA = c.OldArray(6, 31);
  const DWORD* groupB = c.OldArray(6, 32);
  for (std::size_t k = 0; k < entries; ++k) {
    // The two top bits belong to none of the three lists and are kept. Tab page 1, group A page 2
    // and group B page 3 pack to 0x300801.
    const DWORD kept = static_cast<DWORD>(c.Get(6, 30, k)) & 0xC0000000u;
    c.Set(6, 30, kept | (tabs[k] & kTenBits) | ((groupA[k] & kTenBits) << 10) | ((groupB[k] & kTenBits) << 20), k);
  }
  // The field is written either way: 2 for any non-zero old value, 1 for zero.
  if (From(g, G::G414)) c.Set(6, 34, c.Old(6, 36) != 0 ? 2 : 1);
}

// Old section 8 is section 7 of the current block. Items 5 and 14 are text and go through
// MoveText, which is why the move table leaves them out.
void ConvertSection8(Converter& c) {
  MoveAll(c, kSection8Moves);
  c.MoveText(8, 5, 7, 5);
  c.MoveText(8, 14, 7, 14);
}

}  // namespace

SettingsGeneration SettingsGenerationOf(WORD v) {
  // Must be tested first: 0x410 would otherwise fall into the G40A range, 0x40A to 0x413. Each
  // later line relies on the ones above it for its lower bound, so 0x3FF still gives G328 and
  // 0x400 gives G400.
  if (v < 0x300 || v == 0x410 || v >= 0x500) return G::Current;
  if (v <= 0x309) return G::G300;
  if (v <= 0x313) return G::G30A;
  if (v <= 0x31D) return G::G314;
  if (v <= 0x327) return G::G31E;
  if (v <= 0x3FF) return G::G328;
  if (v <= 0x409) return G::G400;
  if (v <= 0x413) return G::G40A;
  if (v <= 0x427) return G::G414;
  if (v <= 0x431) return G::G428;
  if (v <= 0x43B) return G::G432;
  if (v <= 0x445) return G::G43C;
  if (v <= 0x459) return G::G446;
  return G::G45A;
}

DWORD SettingsGenerationFoldMask(SettingsGeneration g) {
  // G::Current is compared by name, so the result for it does not depend on where its value lies
  // in the numeric order.
  if (g == G::Current || From(g, G::G43C)) return kRenderingFlagOneBitRaster | kRenderingFlagCarriedHigh;
  if (g == G::G432) return kRenderingFlagOneBitRaster;
  return 0;
}

OldSlot OldSlotOf(SettingsGeneration g, BYTE tag, BYTE id) {
  const GenerationTable* t = TableOf(g);
  // A width of 0 means the item is unknown: ReadSection fails on it and Converter::Move skips it.
  // The tag is tested before it indexes the table.
  if (t == nullptr || tag > kOldMaxTag || id == 0 || id > t->known[tag]) return OldSlot{0, 0};
  switch (tag) {
    case 1: return Section1Slot(id);
    case 2:
      if (id == 2) return From(g, G::G432) ? OldSlot{8, 100} : S16;
      return id == 3 ? S8 : S16;
    case kTagArrayOfModule: return OldSlot{32, 8};
    case 4: return Section4Slot(g, id);
    case 5: return id == 1 || id == 4 ? A16(33) : id == 2 ? A16(16) : S16;
    case 6: return Section6Slot(g, id);
    case 7: return S16;
    case 8: return Section8Slot(id);
    default: return Section9Slot(g, id);
  }
}

// Null when the pair has no row in the pool, as for any scalar item.
DWORD* OldArrayOf(OldSettingsRecord* record, BYTE tag, BYTE id) {
  const int i = ArrayIndex(tag, id);
  return i < 0 ? nullptr : record->elements[i];
}

const DWORD* OldArrayOf(const OldSettingsRecord* record, BYTE tag, BYTE id) {
  const int i = ArrayIndex(tag, id);
  return i < 0 ? nullptr : record->elements[i];
}

// Returns the final status, 0 on failure, when the record may be partly filled. The record is not
// cleared here, so items absent from the stream keep what the caller put there, and the conversion
// moves those values too.
DWORD MDL_ReadOldSettings(SettingsGeneration g, SettingsStreamContext* context, OldSettingsRecord* record) {
  if (TableOf(g) == nullptr) {
    Fail(context);
    return 0;
  }
  Skip(context, 1);  // the part's type byte
  BYTE tag = NextId(context);
  while (tag != 0 && context->status != 0) {
    // This tag is followed directly by an array, without the type byte and the list of ids that
    // ReadSection expects.
    if (tag == kTagArrayOfModule) {
      ReadArray(context, OldSlotOf(g, tag, kTagArraySlotId), OldArrayOf(record, tag, kTagArraySlotId));
    } else if (tag <= kOldMaxTag && TableOf(g)->known[tag] != 0) {
      ReadSection(g, tag, context, record);
    } else {
      // After this, NextId returns 0 without moving the cursor, which ends the loop.
      Fail(context);
    }
    tag = NextId(context);
  }
  return context->status;
}

// Fields without an old counterpart are left alone and some are read back and extended, so the
// block must hold its starting values before the call. Tags 3, 7 and 9 are read from the stream,
// but nothing is moved from them.
void MDL_ConvertOldSettings(SettingsGeneration g, const OldSettingsRecord* record, BYTE* block) {
  if (TableOf(g) == nullptr) return;
  Converter c(g, record, block);
  ConvertSection1(c);
  ConvertSection2(c);
  ConvertSection4(c);
  ConvertSection5(c);
  ConvertSection6(c);
  ConvertSection8(c);
}
