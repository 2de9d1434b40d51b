// Devmodes of any origin into the internal layout: exported wide devmodes come back whole,
// ANSI ones are converted without a read or write outside either buffer.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "config/sources/devmode_import.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// Holds what both directions need: an internal devmode to edit, a buffer of export size and a
// target of internal size, the two buffers measured by the object itself. The tests either export
// and import again or feed hand-made ANSI bytes to the converter.
class SourcesTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    internal = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(internal, nullptr);
    exported.assign(DM_ExportedDevmodeSize(object()), 0);
    ASSERT_FALSE(exported.empty());
    target.assign(object()->internalDevmodeSize, 0);
  }
  void TearDown() override {
    // The copy was requested with 1, so the fixture owns it. This also runs when SetUp stopped
    // early, which is why the pointer starts as null.
    CFG_HeapFree(internal);
    InstalledPrinterTest::TearDown();
  }
  DEVMODEW* Target() { return reinterpret_cast<DEVMODEW*>(target.data()); }

  DEVMODEW* internal = nullptr;
  std::vector<BYTE> exported;
  std::vector<BYTE> target;
};

// The size argument bounds what the import may follow. The bytes stay the same in all three calls,
// and only the full length is accepted.
TEST_F(SourcesTest, ExportedDevmodeOfThisDriverImports) {
  DM_StoreU16(DM_Bytes(internal) + dmpub::kCopies, 5);
  DM_BlockInDevmode(internal, DevmodeBlock::Tray)[0] = 2;
  ASSERT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(exported.data()), internal));
  ASSERT_TRUE(CFG_ImportDevmodeInto(object(), Target(), reinterpret_cast<DEVMODEW*>(exported.data()), 0,
                                    exported.size()));
  EXPECT_EQ(DM_LoadI16(target.data() + dmpub::kCopies), 5);
  EXPECT_EQ(DM_BlockInDevmode(Target(), DevmodeBlock::Tray)[0], 2);
  // The same bytes cut short are not followed.
  EXPECT_FALSE(CFG_ImportDevmodeInto(object(), Target(), reinterpret_cast<DEVMODEW*>(exported.data()), 0,
                                     exported.size() - 8));
  // A public part alone has nothing to import.
  EXPECT_FALSE(CFG_ImportDevmodeInto(object(), Target(), reinterpret_cast<DEVMODEW*>(exported.data()), 0, 220));
}

// An ANSI devmode whose stream is made by hand: one section of block 0xB0000 with a 32-character
// name array, in the ANSI value widths.
std::vector<BYTE> AnsiExport(const char* name, BYTE count) {
  // Section 18 is opened by 100, holds item 1 of type 8 with its count, and is closed by the first
  // 0; the second 0 ends the stream.
  const BYTE tags[] = {18, 100, 1, 8, count, 0, 0};
  // With 32 characters this is 230 + 7 + 32 = 269 bytes: the tags start at 230 and the values at
  // 237.
  std::vector<BYTE> a(230 + sizeof tags + count, 0);
  DM_StoreU16(a.data() + 36, 148);
  std::memcpy(a.data(), "Office Printer", 14);
  std::memcpy(a.data() + 70, "A4", 2);
  std::memcpy(a.data() + 148, "Kyrel", 5);
  DM_StoreU16(a.data() + 168, 1);
  DM_StoreU32(a.data() + 170, 0x602);
  std::memcpy(a.data() + 230, tags, sizeof tags);
  DM_StoreU16(a.data() + 224, sizeof tags);
  // The name is repeated to fill the array without a terminator, so for "Night" the character at
  // index 5 is N again.
  for (BYTE i = 0; i < count; ++i) a[230 + sizeof tags + i] = static_cast<BYTE>(name[i % std::strlen(name)]);
  DM_StoreU16(a.data() + 174, count);
  // The private length is what follows the 148-byte public part, 269 - 148 = 121 here. It must
  // agree with the buffer, as a larger value is refused.
  DM_StoreU16(a.data() + 38, static_cast<WORD>(a.size() - 148));
  return a;
}

TEST_F(SourcesTest, AnsiConversionWidensTextsWithinTheirFields) {
  std::vector<BYTE> a = AnsiExport("Night", 32);
  // Byte 268 is the last of the 32 characters; clearing it ends the text inside its field.
  a[230 + 7 + 31] = 0;
  std::vector<BYTE> wide(exported.size(), 0xCC);
  ASSERT_TRUE(CFG_ConvertAnsiDevmode(object(), a.data(), a.size(), wide.data(), wide.size()));
  EXPECT_EQ(DM_LoadU16(wide.data() + dmpub::kSize), 220);
  EXPECT_EQ(DM_LoadU16(wide.data() + dmpub::kDeviceName), u'O');
  EXPECT_EQ(DM_LoadU16(wide.data() + dmpub::kFormName + 2), u'4');
  // The tags are still 7 bytes long after the conversion, as only the values grow.
  const BYTE* values = wide.data() + kExportedTagArea + 7;
  EXPECT_EQ(DM_LoadU16(values), u'N');
  // Each character now takes two bytes, so index 5 lies at byte 10 and holds the N that starts the
  // second repetition.
  EXPECT_EQ(DM_LoadU16(values + 2 * 5), u'N');
  EXPECT_EQ(DM_LoadU16(values + 2 * 31), 0);
  // The recorded value size follows the widening: 32 characters of two bytes make 64.
  EXPECT_EQ(DM_LoadU16(wide.data() + dmhdr::kFixedSize), 64);
}

TEST_F(SourcesTest, HostileAnsiDevmodesAreRefused) {
  const std::vector<BYTE> good = AnsiExport("Night", 32);
  // The last check declares only 40 bytes of this buffer behind the tags, too few for the 64 that
  // 32 widened characters take.
  std::vector<BYTE> wide(exported.size(), 0);
  struct Case {
    const char* what;
    void (*apply)(std::vector<BYTE>&);
  } cases[] = {
      {"declared beyond the buffer", [](std::vector<BYTE>& a) { DM_StoreU16(a.data() + 38, 0x7000); }},
      {"tag count beyond the devmode", [](std::vector<BYTE>& a) { DM_StoreU16(a.data() + 224, 0x7000); }},
      {"array longer than its values", [](std::vector<BYTE>& a) { a[230 + 4] = 250; }},
      {"unknown value type", [](std::vector<BYTE>& a) { a[230 + 3] = 11; }},
      {"not an ANSI public part", [](std::vector<BYTE>& a) { DM_StoreU16(a.data() + 36, 220); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages one field of a fresh copy, so a refusal belongs to that field alone. The
    // false lengths are far out of range: 0x7000 is 28672, against 269 bytes in the devmode.
    std::vector<BYTE> a = good;
    c.apply(a);
    EXPECT_FALSE(CFG_ConvertAnsiDevmode(object(), a.data(), a.size(), wide.data(), wide.size()));
  }
  // A target too small for the converted values.
  EXPECT_FALSE(CFG_ConvertAnsiDevmode(object(), good.data(), good.size(), wide.data(), kExportedTagArea + 7 + 40));
}

}  // namespace
}  // namespace devmode_io_test
