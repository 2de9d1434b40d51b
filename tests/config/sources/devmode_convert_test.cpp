// The devmode conversion entry, every mode, through the driver configuration interface.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "config/sources/devmode_convert.h"
#include "config/sources/devmode_import.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// Every test drives the ConvertDevmode entry of one configuration object through Convert, with a
// mode, an output buffer and a size that is capacity on the way in and the needed or written size
// on the way out. Results in exported form go back through Imported, so the checks compare
// settings in the internal layout instead of positions in the export stream.
class DevmodeConvertTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    exportedSize = iface->GetExportDevmodeSize(iface);
    // The export has to reach beyond the 220-byte public part, since the tests rely on private
    // blocks travelling with it.
    ASSERT_GT(exportedSize, 220u);
  }
  BOOL Convert(const void* source, void* out, DWORD* size, DWORD mode) {
    // The interface takes a non-const source, so the cast lets tests pass constant buffers as well
    // as null.
    return iface->ConvertDevmode(iface, 0, static_cast<DEVMODEW*>(const_cast<void*>(source)), out, size, mode);
  }
  // The internal form of an exported devmode, read back by the driver's own import.
  std::vector<BYTE> Imported(const std::vector<BYTE>& exported) {
    std::vector<BYTE> internal(object()->internalDevmodeSize, 0);
    // EXPECT is used because ASSERT cannot return from a function with a value; after a failed
    // import the buffer is still returned and the caller's own checks run on it.
    EXPECT_TRUE(CFG_ImportDevmodeInto(object(), reinterpret_cast<DEVMODEW*>(internal.data()),
                                      reinterpret_cast<const DEVMODEW*>(exported.data()), 0, exported.size()));
    return internal;
  }
  std::vector<BYTE> Exported(DEVMODEW* internal) {
    std::vector<BYTE> out(exportedSize, 0);
    EXPECT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(out.data()), internal));
    return out;
  }
  // A public devmode of another driver: its own private bytes behind dmSize.
  static std::vector<BYTE> ForeignDevmode(WORD specVersion, WORD size) {
    // For size 220 this makes 284 bytes: the public part is cleared next and the last 64 keep
    // 0x5A, a pattern that would show up if private bytes of another driver were taken.
    std::vector<BYTE> dm(size + 64, 0x5A);
    std::memset(dm.data(), 0, size);
    const char16_t name[] = u"Other Printer";
    // Thirteen characters and the terminator make 28 bytes, the length compared when the name is
    // checked after conversion.
    std::memcpy(dm.data(), name, sizeof name);
    DM_StoreU16(dm.data() + dmpub::kSpecVersion, specVersion);
    DM_StoreU16(dm.data() + dmpub::kDriverVersion, 0x777);
    DM_StoreU16(dm.data() + dmpub::kSize, size);
    DM_StoreU16(dm.data() + dmpub::kDriverExtra, 64);
    // Copies is the one field marked as set, so 3 counts as a choice of the source while the scale
    // below does not.
    DM_StoreU32(dm.data() + dmpub::kFields, DM_COPIES);
    DM_StoreU16(dm.data() + dmpub::kCopies, 3);
    DM_StoreU16(dm.data() + dmpub::kScale, 77);  // not in dmFields: not taken
    return dm;
  }
  DWORD exportedSize = 0;
};

TEST_F(DevmodeConvertTest, DriverDefaultNeedsRoomForTheExportedDevmode) {
  DWORD size = 0;
  std::vector<BYTE> out(exportedSize, 0xCC);
  SetLastError(0);
  // A capacity of 0 works as a size query: the call fails with 122, insufficient buffer, and
  // leaves the needed size in the variable.
  EXPECT_FALSE(Convert(nullptr, out.data(), &size, DMCONVERT_DriverDefault));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, exportedSize);
  // The failed query stored the full size, so it has to be lowered again to test the limit of one
  // byte too few.
  size = exportedSize - 1;
  EXPECT_FALSE(Convert(nullptr, out.data(), &size, DMCONVERT_DriverDefault));
  EXPECT_EQ(out[0], 0xCC);  // the output is not touched on failure
  size = exportedSize;
  ASSERT_TRUE(Convert(nullptr, out.data(), &size, DMCONVERT_DriverDefault));
  EXPECT_EQ(size, exportedSize);
  EXPECT_EQ(CFG_ClassifyDevmode(object(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr, nullptr), DMKIND_Exported);
  // Read back, it is the default devmode as any export of it reads back.
  EXPECT_EQ(Imported(out), Imported(Exported(DM_GetDefaultDevmode(object(), 0))));
}

// The source is a 220-byte form with 64 private bytes; the result keeps its first 188 bytes, with
// the version and size rewritten and the driver version and private length cleared.
TEST_F(DevmodeConvertTest, PublicFormOfVersion320) {
  std::vector<BYTE> source = ForeignDevmode(0x401, 220);
  DM_StoreU32(source.data() + 184, 0xA1B2C3D4);  // the last field of the 188-byte form
  DM_StoreU32(source.data() + 188, 0x11111111);  // beyond it
  std::vector<BYTE> out(220, 0xEE);
  DWORD size = 220;
  ASSERT_TRUE(Convert(source.data(), out.data(), &size, DMCONVERT_ToPublic320));
  EXPECT_EQ(size, 188u);
  EXPECT_EQ(DM_LoadU16(out.data() + dmpub::kSize), 188);
  EXPECT_EQ(DM_LoadU16(out.data() + dmpub::kSpecVersion), 0x320);
  EXPECT_EQ(DM_LoadU16(out.data() + dmpub::kDriverExtra), 0);
  EXPECT_EQ(DM_LoadU16(out.data() + dmpub::kDriverVersion), 0);
  EXPECT_EQ(0, std::memcmp(out.data(), source.data(), dmpub::kSpecVersion));
  // From the field mask on, the bytes are copied as they are, including the scale that the mask
  // does not mark. Unlike the exported mode, this one does not filter by the mask.
  EXPECT_EQ(0, std::memcmp(out.data() + dmpub::kFields, source.data() + dmpub::kFields, 188 - dmpub::kFields));
  EXPECT_EQ(out[188], 0xEE);  // nothing behind the 188 bytes

  // One byte less than the 188 needed; the failure puts 188 back into the variable.
  size = 187;
  SetLastError(0);
  EXPECT_FALSE(Convert(source.data(), out.data(), &size, DMCONVERT_ToPublic320));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, 188u);
  // The capacity is 188 by now and large enough, so error 87, invalid parameter, can only come
  // from the missing source.
  EXPECT_FALSE(Convert(nullptr, out.data(), &size, DMCONVERT_ToPublic320));
  EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(DevmodeConvertTest, OwnDevmodesKeepTheirSettings) {
  // With 1 as second argument the default comes as a copy that the test may change and must free;
  // with 0 the tests only read the result and never free it.
  DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(internal, nullptr);
  // Tray lies in a private block and copies in the public part, so the two values together show
  // that both halves survive.
  DM_BlockInDevmode(internal, DevmodeBlock::Tray)[0] = 3;
  DM_StoreU16(DM_Bytes(internal) + dmpub::kCopies, 4);
  const std::vector<BYTE> source = Exported(internal);
  std::vector<BYTE> out(exportedSize, 0);
  DWORD size = exportedSize;
  ASSERT_TRUE(Convert(source.data(), out.data(), &size, DMCONVERT_ToExported));
  EXPECT_EQ(size, exportedSize);
  const std::vector<BYTE> back = Imported(out);
  EXPECT_EQ(DM_BlockInDevmode(reinterpret_cast<const DEVMODEW*>(back.data()), DM_Id(DevmodeBlock::Tray))[0], 3);
  EXPECT_EQ(DM_LoadU16(back.data() + dmpub::kCopies), 4);
  CFG_HeapFree(internal);
}

TEST_F(DevmodeConvertTest, ForeignDevmodesGiveTheDefaultWithTheirPublicChoices) {
  const std::vector<BYTE> source = ForeignDevmode(0x401, 220);
  std::vector<BYTE> out(exportedSize, 0);
  // One byte short of the export. The failure writes the full size back, which is why the second
  // call succeeds without the variable being set again.
  DWORD size = exportedSize - 1;
  SetLastError(0);
  EXPECT_FALSE(Convert(source.data(), out.data(), &size, DMCONVERT_ToExported));
  EXPECT_EQ(GetLastError(), 122u);
  EXPECT_EQ(size, exportedSize);
  ASSERT_TRUE(Convert(source.data(), out.data(), &size, DMCONVERT_ToExported));
  const std::vector<BYTE> back = Imported(out);
  const BYTE* defaults = DM_Bytes(DM_GetDefaultDevmode(object(), 0));
  EXPECT_EQ(DM_LoadU16(back.data() + dmpub::kCopies), 3);
  // The source holds 77 here but does not mark it, so the default's scale has to remain.
  EXPECT_EQ(DM_LoadU16(back.data() + dmpub::kScale), DM_LoadU16(defaults + dmpub::kScale));
  EXPECT_EQ(0, std::memcmp(back.data(), u"Other Printer", 28));
  // The tray block equals the default's, so none of the 0x5A bytes behind the foreign public part
  // reached it.
  EXPECT_EQ(0, std::memcmp(DM_BlockInDevmode(reinterpret_cast<const DEVMODEW*>(back.data()), DM_Id(DevmodeBlock::Tray)),
                           DM_BlockInDevmode(reinterpret_cast<const DEVMODEW*>(defaults), DevmodeBlock::Tray), 4));
  EXPECT_FALSE(Convert(nullptr, out.data(), &size, DMCONVERT_ToExported));
  EXPECT_EQ(GetLastError(), 87u);
}

// A source of version 0x320 yields the 188-byte public form even when the exported form is asked
// for, and the size shrinks from 300 to 188 to say so.
TEST_F(DevmodeConvertTest, Version320SourcesAreCopiedIntoA188ByteForm) {
  std::vector<BYTE> source = ForeignDevmode(0x320, 188);
  // The output buffer held something else: its old header must not size the copy.
  std::vector<BYTE> out(300, 0xEE);
  DM_StoreU16(out.data() + dmpub::kSize, 0xFFFF);
  DM_StoreU16(out.data() + dmpub::kDriverExtra, 0x40);
  DWORD size = 300;
  ASSERT_TRUE(Convert(source.data(), out.data(), &size, DMCONVERT_ToExported));
  EXPECT_EQ(size, 188u);
  EXPECT_EQ(DM_LoadU16(out.data() + dmpub::kSize), 188);
  EXPECT_EQ(DM_LoadU16(out.data() + dmpub::kSpecVersion), 0x320);
  EXPECT_EQ(0, std::memcmp(out.data() + dmpub::kFields, source.data() + dmpub::kFields, 188 - dmpub::kFields));
  EXPECT_EQ(out[188], 0xEE);
  // The limit here is 188, not the size of an export, so 100 is refused with the same error as in
  // the other modes.
  size = 100;
  SetLastError(0);
  EXPECT_FALSE(Convert(source.data(), out.data(), &size, DMCONVERT_ToExported));
  EXPECT_EQ(GetLastError(), 122u);
}

TEST_F(DevmodeConvertTest, OtherModesDoNothing) {
  std::vector<BYTE> out(exportedSize, 0xCC);
  DWORD size = exportedSize;
  SetLastError(0);
  object()->lastError = 0;
  // The unchanged size shows that an unknown mode is not answered as a size query, and the error
  // code staying 0 sets it apart from a short buffer or a null source.
  for (DWORD mode : {0u, 3u, 5u}) {
    EXPECT_FALSE(Convert(nullptr, out.data(), &size, mode));
    EXPECT_EQ(size, exportedSize);
  }
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(out[0], 0xCC);
}

// Works on plain byte buffers, so it needs neither the fixture nor a configuration object.
TEST(DevmodeCopyPublicPart, VersionFollowsTheDestinationSize) {
  const struct {
    WORD size;
    // The destination's own size picks the version: 188 gives 0x320, 212 gives 0x400 and 220 gives
    // 0x401. The size 200 matches none of these, so the 0x123 already in the destination stays.
    WORD version;
  } cases[] = {{188, 0x320}, {212, 0x400}, {220, 0x401}, {200, 0x123}};
  for (const auto& c : cases) {
    std::vector<BYTE> source(220, 0x33), destination(220, 0);
    DM_StoreU16(source.data() + dmpub::kSize, 220);
    DM_StoreU16(destination.data() + dmpub::kSize, c.size);
    DM_StoreU16(destination.data() + dmpub::kSpecVersion, 0x123);
    DM_StoreU16(destination.data() + dmpub::kDriverVersion, 0x55);
    DM_CopyPublicPart(source.data(), destination.data(), 220);
    EXPECT_EQ(DM_LoadU16(destination.data() + dmpub::kSpecVersion), c.version);
    EXPECT_EQ(DM_LoadU16(destination.data() + dmpub::kSize), c.size);
    EXPECT_EQ(DM_LoadU16(destination.data() + dmpub::kDriverVersion), 0x55);
    // The last byte inside the destination size comes from the source and the next one stays 0, so
    // the copy ends exactly at that size although 220 is passed. At 220 there is no next byte in
    // the buffer to look at.
    EXPECT_EQ(destination[c.size - 1], 0x33);
    if (c.size < 220) {
      EXPECT_EQ(destination[c.size], 0);
    }
  }
}

}  // namespace
}  // namespace devmode_io_test
