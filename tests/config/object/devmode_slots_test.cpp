// The devmode slots of the driver configuration interface run the library's merge, export and
// import: a driver devmode survives export and import, and a user's choices of paper, duplex,
// copies and resolution survive the merge into the current devmode.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// A user's choices that differ from the printer's defaults.
struct Choices {
  // Zero means that no paper has been picked yet; PickChoices fills it in.
  SHORT paperId = 0;
  // Two-sided printing bound on the long edge, in the values of the public duplex field.
  SHORT duplex = 2;
  SHORT copies = 3;
  // Dots per inch, with zero again meaning not picked yet.
  SHORT resolution = 0;
};

// The helpers form one path: PickChoices finds values this printer supports, Apply writes them
// into a public part, and ExpectChoices checks that merge, import or creation also carried them
// into the private block.
class DevmodeSlotsTest : public InstalledPrinterTest {
 protected:
  DEVMODEW* Devmode(DWORD kind) { return iface->GetDevmode(iface, kind); }
  // The bytes belong to the test. They can be changed without touching the object's devmode and
  // stay valid after the object is destroyed.
  std::vector<BYTE> CopyOf(DWORD kind) {
    std::vector<BYTE> copy(iface->GetDevmodeSize(iface), 0);
    EXPECT_TRUE(iface->CopyDevmode(iface, copy.data(), kind));
    return copy;
  }
  // Another paper and another resolution of this printer than its defaults.
  Choices PickChoices() {
    Choices c;
    const PrinterDescription* d = iface->GetDescription(iface);
    EXPECT_NE(d, nullptr);
    const SHORT defaultPaper = static_cast<SHORT>(d->device.defaultPaper);
    const PaperRecord* list = iface->GetPaperList(iface, 0);
    const DWORD count = iface->GetPaperListSize(iface, 0) / sizeof(PaperRecord);
    // The first suitable paper ends the loop. The default paper would prove nothing, and the
    // user-defined paper is passed over along with records carrying flag 0x100.
    for (DWORD i = 0; i < count && list[i].kind > 0 && c.paperId == 0; ++i)
      if (list[i].paperId != defaultPaper && list[i].paperId != kUserDefinedPaperId && !(list[i].flags & 0x100))
        c.paperId = list[i].paperId;
    for (WORD i = 0; i < d->device.resolutions.count && c.resolution == 0; ++i) {
      const WORD dpi = d->device.resolutions.items[i].dotsPerInch;
      // A printer with a single resolution leaves this at 0 and fails the check below, since the
      // default value could not show that a choice survived.
      if (dpi != d->device.baseResolution.defaultResolution) c.resolution = static_cast<SHORT>(dpi);
    }
    EXPECT_NE(c.paperId, 0);
    EXPECT_NE(c.resolution, 0);
    EXPECT_NE(d->device.finishing.states[QMD_FIN_DUPLEX], 0u) << "the sample printer prints two-sided";
    return c;
  }
  // Only the public part is written, and flags already set are kept. The private block still holds
  // the old values, so a later match there must come from the merge. Nothing past the public part
  // is touched, so a bare public devmode works too.
  static void Apply(BYTE* dm, const Choices& c) {
    DM_StoreU32(dm + dmpub::kFields,
                DM_LoadU32(dm + dmpub::kFields) | DM_PAPERSIZE | DM_DUPLEX | DM_COPIES | DM_PRINTQUALITY);
    DM_StoreU16(dm + dmpub::kPaperSize, static_cast<WORD>(c.paperId));
    DM_StoreU16(dm + dmpub::kDuplex, static_cast<WORD>(c.duplex));
    DM_StoreU16(dm + dmpub::kCopies, static_cast<WORD>(c.copies));
    DM_StoreU16(dm + dmpub::kPrintQuality, static_cast<WORD>(c.resolution));
  }
  // The choices in the public part and where the job reads them in block 0x20000.
  static void ExpectChoices(DEVMODEW* dm, const Choices& c) {
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_NE(dm, nullptr);
    const BYTE* p = DM_Bytes(dm);
    EXPECT_EQ(DM_LoadI16(p + dmpub::kPaperSize), c.paperId);
    EXPECT_EQ(DM_LoadI16(p + dmpub::kDuplex), c.duplex);
    EXPECT_EQ(DM_LoadI16(p + dmpub::kCopies), c.copies);
    EXPECT_EQ(DM_LoadI16(p + dmpub::kPrintQuality), c.resolution);
    const BYTE* b2 = DM_BlockInDevmode(dm, DevmodeBlock::PageSetup);
    ASSERT_NE(b2, nullptr);
    // The block holds two paper records, and a chosen paper has to reach both of them.
    EXPECT_EQ(DM_LoadI16(b2 + dmb2::kFirstPaper + dmrec::kPaperId), c.paperId);
    EXPECT_EQ(DM_LoadI16(b2 + dmb2::kSecondPaper + dmrec::kPaperId), c.paperId);
    EXPECT_EQ(DM_LoadI16(b2 + dmb2::kResolution), c.resolution);
    EXPECT_EQ(DM_LoadU32(b2 + dmb2::kOptionFlags) & 1, 1u) << "two-sided printing in the private part";
  }
  // An exported devmode made by a first object of the printer, with the choices applied.
  std::vector<BYTE> ExportedWith(const Choices& c) {
    std::vector<BYTE> internal = CopyOf(CFGDM_Default);
    Apply(internal.data(), c);
    DEVMODEW* source = reinterpret_cast<DEVMODEW*>(internal.data());
    // The choices sit only in the public part of the source. Merging them into a fresh default
    // brings the private block into line before the export.
    std::vector<BYTE> merged = CopyOf(CFGDM_Default);
    EXPECT_TRUE(iface->MergeDevmode(iface, source, reinterpret_cast<DEVMODEW*>(merged.data()), 0));
    // The exported form has its own size, which is not that of the internal devmode, so the buffer
    // is measured separately.
    std::vector<BYTE> exported(iface->GetExportDevmodeSize(iface), 0);
    EXPECT_TRUE(iface->ExportDevmode(iface, reinterpret_cast<DEVMODEW*>(merged.data()), exported.data()));
    return exported;
  }
};

TEST_F(DevmodeSlotsTest, ExportedDriverDevmodeImportsBackToTheSameSettings) {
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> internal = CopyOf(CFGDM_Current);
  BYTE* p = internal.data();
  // The values set here are meant to stand out from the defaults, since an import that fell back
  // to the default devmode would otherwise look like a successful round trip.
  DM_StoreU16(p + dmpub::kCopies, 9);
  DM_StoreU16(p + dmpub::kOrientation, 2);
  DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(p), DevmodeBlock::Tray)[0] = 3;
  // The length is given in characters, not bytes.
  DM_StoreWideText(DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(p), DevmodeBlock::SettingsName), 32, u"Round trip");
  const DWORD exportedSize = iface->GetExportDevmodeSize(iface);
  ASSERT_GT(exportedSize, 220u);
  EXPECT_EQ(exportedSize % 4, 0u);
  std::vector<BYTE> exported(exportedSize, 0xEE);
  ASSERT_TRUE(iface->ExportDevmode(iface, reinterpret_cast<DEVMODEW*>(p), exported.data()));
  // Windows finds the full length of a devmode by adding these two fields, so their sum must match
  // the buffer exactly.
  EXPECT_EQ(DM_LoadU16(exported.data() + dmpub::kSize) + DM_LoadU16(exported.data() + dmpub::kDriverExtra),
            exportedSize);
  std::vector<BYTE> back(iface->GetDevmodeSize(iface), 0);
  ASSERT_TRUE(iface->ImportDevmode(iface, reinterpret_cast<DEVMODEW*>(exported.data()),
                                   reinterpret_cast<DEVMODEW*>(back.data())));
  // Block ids advance in the upper word, so the steps run 0x20000, 0x30000 and so on.
  for (DWORD id = DM_Id(DevmodeBlock::PageSetup); id <= DM_Id(DevmodeBlock::StoredJob); id += 0x10000) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    BYTE* before = DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(p), id);
    BYTE* after = DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(back.data()), id);
    // A block this model does not have is accepted, provided it is absent on both sides.
    ASSERT_EQ(before == nullptr, after == nullptr);
    if (before != nullptr) {
      EXPECT_EQ(std::memcmp(before, after, DM_BlockSize(id)), 0);
    }
  }
  // The public fields are compared one by one, as the block loop covers only the private part.
  for (DWORD at : {dmpub::kCopies, dmpub::kOrientation, dmpub::kPaperSize, dmpub::kDuplex, dmpub::kPrintQuality})
    EXPECT_EQ(DM_LoadU16(back.data() + at), DM_LoadU16(p + at)) << at;
  EXPECT_TRUE(DM_IsSoundInternalDevmode(back.data(), back.size(), CFG_ModuleSettingsBytes(object())));
}

TEST_F(DevmodeSlotsTest, SlotsRefuseMissingDevmodesAndImportFallsBackToTheDefault) {
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> buffer(iface->GetDevmodeSize(iface), 0);
  DEVMODEW* b = reinterpret_cast<DEVMODEW*>(buffer.data());
  // Each slot is tried with either side missing, because source and destination are refused
  // separately.
  EXPECT_FALSE(iface->MergeDevmode(iface, nullptr, b, 0));
  EXPECT_FALSE(iface->MergeDevmode(iface, b, nullptr, 0));
  EXPECT_FALSE(iface->ImportDevmode(iface, nullptr, b));
  EXPECT_FALSE(iface->ExportDevmode(iface, b, nullptr));
  EXPECT_FALSE(iface->ExportDevmode(iface, nullptr, buffer.data()));
  // Bytes that are no devmode are replaced by the default devmode.
  std::vector<BYTE> junk(400, 0x5A);
  // Import reports success here even though nothing of the input is used, so a true result does
  // not mean that the caller's settings were taken over.
  ASSERT_TRUE(iface->ImportDevmode(iface, reinterpret_cast<DEVMODEW*>(junk.data()), b));
  const std::vector<BYTE> defaults = CopyOf(CFGDM_Default);
  EXPECT_EQ(buffer, defaults);
}

TEST_F(DevmodeSlotsTest, MergedUserChoicesStayInTheDestination) {
  ASSERT_NE(Create(), nullptr);
  const Choices c = PickChoices();
  std::vector<BYTE> user = CopyOf(CFGDM_Default);
  Apply(user.data(), c);
  // Kept for the comparison at the end, since the merge receives the source through a pointer it
  // could write to.
  const std::vector<BYTE> userBefore = user;
  std::vector<BYTE> destination = CopyOf(CFGDM_Default);
  ASSERT_TRUE(iface->MergeDevmode(iface, reinterpret_cast<DEVMODEW*>(user.data()),
                                  reinterpret_cast<DEVMODEW*>(destination.data()), 0));
  ExpectChoices(reinterpret_cast<DEVMODEW*>(destination.data()), c);
  EXPECT_EQ(user, userBefore) << "the merge never writes into its source";
}

TEST_F(DevmodeSlotsTest, BlockMergeKeepsThePrintersOutputModeInItsDeviceOptions) {
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> user = CopyOf(CFGDM_Default);
  BYTE* b2 = DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(user.data()), DM_Id(DevmodeBlock::PageSetup));
  ASSERT_NE(b2, nullptr);
  // The mode takes two bits, 20 and 21. Both are cleared first so that no old bit mixes in, and
  // 0x200000 shifted down by 20 gives 2.
  DM_StoreU32(b2, (DM_LoadU32(b2) & ~0x300000u) | 0x200000);  // output mode 2
  std::vector<BYTE> destination = CopyOf(CFGDM_Default);
  ASSERT_TRUE(iface->MergeDevmode(iface, reinterpret_cast<DEVMODEW*>(user.data()),
                                  reinterpret_cast<DEVMODEW*>(destination.data()), 0));
  WORD mode = 0;
  // A null record stands for the object's own device options. The merge therefore has an effect
  // beyond its destination buffer.
  ASSERT_TRUE(iface->GetDeviceOptionProperty(iface, nullptr, 519, &mode, 2));
  EXPECT_EQ(mode, 2);
  DWORD flags = 0;
  ASSERT_TRUE(iface->GetDeviceOptionProperty(iface, nullptr, 513, &flags, 4));
  EXPECT_EQ(flags & 2, 0u) << "output mode 2 releases the lock button";
}

TEST_F(DevmodeSlotsTest, UsersExportedDevmodeMakesTheCurrentDevmode) {
  ASSERT_NE(Create(), nullptr);
  const Choices c = PickChoices();
  // The export must be finished before the object is destroyed, as it is made through the
  // interface. The resulting vector is independent of it.
  const std::vector<BYTE> exported = ExportedWith(c);
  CFG_DestroyConfig(iface);
  // Cleared so that nothing reaches the destroyed object before Create() sets the pointer again.
  iface = nullptr;
  ASSERT_NE(Create(reinterpret_cast<const DEVMODEW*>(exported.data())), nullptr);
  ExpectChoices(Devmode(CFGDM_Current), c);
  // The default devmode is the printer's, untouched by the user's choices.
  EXPECT_NE(DM_LoadI16(DM_Bytes(Devmode(CFGDM_Default)) + dmpub::kCopies), c.copies);
}

TEST_F(DevmodeSlotsTest, UsersPublicDevmodeMakesTheCurrentDevmode) {
  ASSERT_NE(Create(), nullptr);
  const Choices c = PickChoices();
  // The first object serves only to pick choices that suit this printer. They are plain values and
  // remain usable after it is gone.
  CFG_DestroyConfig(iface);
  iface = nullptr;
  // Just the 220 public bytes, with a driver extra size of 0. The private values checked at the
  // end therefore have to be derived from the public fields alone.
  std::vector<BYTE> pub(220, 0);
  DM_StoreU16(pub.data() + dmpub::kSpecVersion, 0x401);
  DM_StoreU16(pub.data() + dmpub::kSize, 220);
  Apply(pub.data(), c);
  ASSERT_NE(Create(reinterpret_cast<const DEVMODEW*>(pub.data())), nullptr);
  ExpectChoices(Devmode(CFGDM_Current), c);
}

}  // namespace
}  // namespace devmode_io_test
