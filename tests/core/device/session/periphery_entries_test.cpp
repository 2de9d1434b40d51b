// The entries that do not draw, called through the driver's DDI table on an enabled device: the
// band loop, the device-support query and the colour transform entries, and what a lost output
// does to the page and job ends.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/colour/icm_entries.h"
#include "contracts/device/pdev.h"
#include "core/services/renderer_entries.h"
#include "core/transform/transform_block.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "support/core/test_pdev.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"

namespace {

using PFN_StartBanding = BOOL (*)(SURFOBJ*, POINTL*);
using PFN_QuerySupport = BOOL (*)(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
using PFN_CreateXform = HANDLE (*)(DHPDEV, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
using PFN_DeleteXform = BOOL (*)(DHPDEV, HANDLE);
using PFN_CheckBits = BOOL (*)(DHPDEV, HANDLE, SURFOBJ*, PBYTE);

// The last error expected when the next band is asked for on a device whose render path is not 1.
constexpr DWORD kBandError = 13;

// What the PDL module's device-support and colour transform entries saw and answer.
struct PdlColourEntries {
  // The entries are plain functions with no context argument for the test, so answers and
  // observations pass through static members. These outlive a test, which is why the fixture
  // resets them in SetUp.
  static inline ULONG lastType = 0;
  static inline SURFOBJ* lastSurface = nullptr;
  static inline BOOL supportAnswer = TRUE;
  // The value the module hands out as its transform; 0 means that it made none.
  static inline ULONG_PTR transformAnswer = 0;
  // Written through the last argument of Create, separately from the transform, so a test can give
  // a refusal both as handled and as not handled.
  static inline DWORD handledAnswer = 0;
  // Released transforms in the order of release, so a test can check both which ones reached the
  // module and how often.
  static inline std::vector<ULONG_PTR> deleted;

  static BOOL Support(PDEV*, SURFOBJ* pso, XLATEOBJ*, XFORMOBJ*, ULONG iType, ULONG, PVOID, ULONG, PVOID) {
    lastType = iType;
    lastSurface = pso;
    return supportAnswer;
  }
  static ULONG_PTR Create(PDEV*, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD, DWORD* pbHandled) {
    *pbHandled = handledAnswer;
    return transformAnswer;
  }
  static void Delete(PDEV*, ULONG_PTR h) { deleted.push_back(h); }
  static void Reset() {
    lastType = 0;
    lastSurface = nullptr;
    supportAnswer = TRUE;
    transformAnswer = 0;
    handledAnswer = 0;
    deleted.clear();
  }
};

template <class F>
PFN AsPfn(F f) {
  // The step through a plain void function type is the usual way to change between unrelated
  // function pointer types without a compiler warning. The pointer must be cast back to its real
  // type before it is called.
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

class PeripheryEntriesTest : public testing::Test {
 protected:
  ScriptedPdl script;
  SessionHost host;

  void SetUp() override { PdlColourEntries::Reset(); }

  // Puts the colour entries into the scripted table before the enable, so that the device is set
  // up with them. With false the table is left as it is, which is how tests get a device without
  // these entries.
  void EnableWith(bool withColourEntries) {
    if (withColourEntries) {
      script.module.lifecycle[PDL_QUERY_DEVICE_SUPPORT] = AsPfn(&PdlColourEntries::Support);
      script.module.lifecycle[PDL_CREATE_COLOR_TRANSFORM] = AsPfn(&PdlColourEntries::Create);
      script.module.lifecycle[PDL_DELETE_COLOR_TRANSFORM] = AsPfn(&PdlColourEntries::Delete);
    }
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  }
  DHPDEV Device() const { return reinterpret_cast<DHPDEV>(host.pdev()); }
  // Counts how often the module was asked to send a page; tests compare it around a call to see
  // whether the driver ended a page itself.
  size_t SendPageCalls() const {
    size_t n = 0;
    for (DWORD c : script.module.calls) n += c == PDL_SEND_PAGE ? 1 : 0;
    return n;
  }
};

TEST_F(PeripheryEntriesTest, BandLoopWithoutRasterPathRefusesAndWithoutRendererLeavesTheOrigin) {
  EnableWith(false);
  auto start = host.Ddi<PFN_StartBanding>(INDEX_DrvStartBanding);
  // Both band entries take a surface and an origin, so one pointer type serves for the two.
  auto next = host.Ddi<PFN_StartBanding>(INDEX_DrvNextBand);
  POINTL origin = {7, 9};
  EXPECT_TRUE(start(host.Surface(), &origin));
  EXPECT_EQ(origin.x, 7);
  EXPECT_EQ(origin.y, 9);
  // States the precondition of the next call: the device is not on the render path that has bands,
  // so asking for the next one has to fail and leave the origin alone.
  ASSERT_NE(host.pdev()->wRenderPath, 1u);
  SetLastError(0);
  EXPECT_FALSE(next(host.Surface(), &origin));
  EXPECT_EQ(GetLastError(), kBandError);
  EXPECT_EQ(origin.x, 7);
  // A zeroed surface that belongs to no device: the entry has to refuse it by its argument check
  // and not reach for a device behind it.
  SURFOBJ foreign{};
  SetLastError(0);
  EXPECT_FALSE(start(&foreign, &origin));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PeripheryEntriesTest, AbortedOutputEndsTheBandedPageOnceAndFailsIt) {
  EnableWith(false);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // Path and abort bit are set by hand after the page start, so the page is open when the output
  // is lost.
  host.pdev()->wRenderPath = 1;
  host.pdev()->dwState |= PDEV_STATE_OUTPUT_ABORTED;
  const size_t before = SendPageCalls();
  POINTL origin = {};
  EXPECT_TRUE(host.Ddi<PFN_StartBanding>(INDEX_DrvNextBand)(host.Surface(), &origin));
  // An origin of (-1, -1) tells GDI that there are no more bands. The call itself returns TRUE, so
  // the lost output shows only later, at the job end.
  EXPECT_EQ(origin.x, -1);
  EXPECT_EQ(origin.y, -1);
  // The band entry ended the page on its own, with exactly one page send and without a call from
  // the test.
  EXPECT_EQ(SendPageCalls(), before + 1);
  EXPECT_FALSE(host.EndDoc());
}

// A renderer whose page output fails: the job goes on in order, but neither the page nor the job
// is reported as printed.
BOOL RendererFails(PDEV*, SURFOBJ*) { return FALSE; }

TEST_F(PeripheryEntriesTest, RendererSendFailureFailsThePageAndTheJobInOrder) {
  EnableWith(false);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // Only the send entry is filled in. The table is a local array, so the device must get its own
  // pointer back before the test leaves this scope.
  PFN renderer[RDR_ENTRY_COUNT] = {};
  renderer[RDR_ENTRY_SEND_PAGE] = AsPfn(&RendererFails);
  PVOID savedRenderer = host.pdev()->pRenderer;
  const WORD savedPath = host.pdev()->wRenderPath;
  host.pdev()->pRenderer = renderer;
  host.pdev()->wRenderPath = 1;
  // An EXPECT and not an ASSERT: on a failure the test has to go on to the lines that restore the
  // renderer and the path.
  EXPECT_FALSE(host.SendPage());
  host.pdev()->pRenderer = savedRenderer;
  host.pdev()->wRenderPath = savedPath;
  EXPECT_EQ(SendPageCalls(), 1u);  // the PDL module still ended the page
  // The page's failure is remembered up to the job end, which still calls the module's entry but
  // reports the job as failed.
  EXPECT_FALSE(host.EndDoc());
  EXPECT_EQ(script.module.calls.back(), static_cast<DWORD>(PDL_END_DOC));
  // The next job starts clean.
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  EXPECT_TRUE(host.SendPage());
  EXPECT_TRUE(host.EndDoc());
}

TEST_F(PeripheryEntriesTest, DeviceSupportAsksThePdlModuleUnlessOutputStopped) {
  EnableWith(true);
  auto query = host.Ddi<PFN_QuerySupport>(INDEX_DrvQueryDeviceSupport);
  PdlColourEntries::supportAnswer = TRUE;
  EXPECT_TRUE(query(host.Surface(), nullptr, nullptr, 5, 0, nullptr, 0, nullptr));
  EXPECT_EQ(PdlColourEntries::lastType, 5u);
  EXPECT_EQ(PdlColourEntries::lastSurface, host.Surface());
  // The module's refusal is passed through unchanged, so the result is not just a sign that the
  // entry exists.
  PdlColourEntries::supportAnswer = FALSE;
  EXPECT_FALSE(query(host.Surface(), nullptr, nullptr, 6, 0, nullptr, 0, nullptr));
  PdlColourEntries::supportAnswer = TRUE;
  host.pdev()->dwState |= PDEV_STATE_DRAWING_SUPPRESSED;
  // Cleared so that a call would show. The module would answer TRUE, so the FALSE and the
  // untouched 0 together prove that it was not asked.
  PdlColourEntries::lastType = 0;
  EXPECT_FALSE(query(host.Surface(), nullptr, nullptr, 7, 0, nullptr, 0, nullptr));
  EXPECT_EQ(PdlColourEntries::lastType, 0u);
  host.pdev()->dwState &= ~PDEV_STATE_DRAWING_SUPPRESSED;
}

TEST_F(PeripheryEntriesTest, DeviceSupportOnATransformedPageSeesWrappedObjectsOrFailsForMemory) {
  EnableWith(true);
  PDEV* pdev = host.pdev();
  // Set only when the device has no transform block of its own. In that case the test owns the
  // block and has to take it off the device again at the end.
  TransformBlock* created = nullptr;
  if (pdev->pXform == nullptr) {
    ASSERT_TRUE(XF_Create(&created));
    pdev->pXform = created;
  }
  const DWORD savedMode = pdev->bXformMode;
  pdev->bXformMode = 1;
  auto query = host.Ddi<PFN_QuerySupport>(INDEX_DrvQueryDeviceSupport);
  EXPECT_TRUE(query(host.Surface(), nullptr, nullptr, 5, 0, nullptr, 0, nullptr));
  // The module must get a wrapper in place of the caller's surface, so the two pointers differ.
  EXPECT_NE(PdlColourEntries::lastSurface, host.Surface());
  PdlColourEntries::lastType = 0;
  // A wrapper that cannot be made is no answer from the device.
  XlHeapFailNthAllocationAnywhere(1);
  SetLastError(0);
  EXPECT_FALSE(query(host.Surface(), nullptr, nullptr, 6, 0, nullptr, 0, nullptr));
  // Turned off before the checks, so that no later allocation of the test or the host is hit.
  XlHeapFailNthAllocationAnywhere(0);
  EXPECT_EQ(PdlColourEntries::lastType, 0u);
  // The query leaves this bit set on the device, so the test clears it before going on.
  EXPECT_NE(pdev->dwState & PDEV_STATE_ALLOC_FAILED, 0u);
  pdev->dwState &= ~PDEV_STATE_ALLOC_FAILED;
  pdev->bXformMode = savedMode;
  if (created != nullptr) {
    // Detached before it is destroyed, so the device is not left pointing at a freed block when it
    // is disabled.
    pdev->pXform = nullptr;
    XF_Destroy(created);
  }
}

TEST_F(PeripheryEntriesTest, DeviceSupportWithoutThePdlEntryIsRefused) {
  EnableWith(false);
  EXPECT_FALSE(host.Ddi<PFN_QuerySupport>(INDEX_DrvQueryDeviceSupport)(host.Surface(), nullptr, nullptr, 5, 0, nullptr,
                                                                        0, nullptr));
}

TEST_F(PeripheryEntriesTest, ColourTransformHandleCarriesThePdlTransformToItsRelease) {
  EnableWith(true);
  auto create = host.Ddi<PFN_CreateXform>(INDEX_DrvIcmCreateColorTransform);
  auto remove = host.Ddi<PFN_DeleteXform>(INDEX_DrvIcmDeleteColorTransform);
  // A zeroed, aligned buffer serves as the colour space record. Its contents do not matter to the
  // scripted Create, which ignores that argument.
  alignas(8) BYTE spaceBytes[600] = {};
  auto* space = reinterpret_cast<LPLOGCOLORSPACEW>(spaceBytes);
  PdlColourEntries::transformAnswer = 0x5150;
  HANDLE h = create(Device(), space, nullptr, 0, nullptr, 0, nullptr, 0, 0);
  ASSERT_NE(h, nullptr);
  // The handle is the driver's own record with an owner word, not the module's value. That value,
  // 0x5150, comes back only when the delete passes it to the module.
  EXPECT_EQ(static_cast<ColourTransformHandle*>(h)->dwOwner, COLOR_TRANSFORM_OWNER_DRIVER);
  EXPECT_TRUE(remove(Device(), h));
  EXPECT_EQ(PdlColourEntries::deleted, std::vector<ULONG_PTR>{0x5150});
  // Deleted, the handle is refused by the table's router without being read again.
  EXPECT_FALSE(remove(Device(), h));
  // The table's router refuses a missing handle; the driver's own entry takes it as done.
  EXPECT_FALSE(remove(Device(), nullptr));
  EXPECT_TRUE(DrvIcmDeleteColorTransform(Device(), nullptr));
  EXPECT_FALSE(remove(nullptr, nullptr));
  // A handle whose owner word names neither the driver nor the filter module is not released.
  DWORD foreign[4] = {2, 0, 0, 0};
  EXPECT_FALSE(remove(Device(), foreign));
  // Nor is one that only carries a maker's mark: the device never made it.
  for (const DWORD mark : {COLOR_TRANSFORM_OWNER_DRIVER, COLOR_TRANSFORM_OWNER_FILTER}) {
    // The owner word is right here and the call is still refused, so the decision has to rest on
    // what the device has made and not on the contents of the record.
    DWORD forged[4] = {mark, 0, 0, 0};
    EXPECT_FALSE(remove(Device(), forged)) << mark;
  }
  // Still one: none of the refused calls above got as far as the module.
  EXPECT_EQ(PdlColourEntries::deleted.size(), 1u);
}

// A colour transform belongs to the device that made it: another device, a deleted handle and a
// record the driver never made are refused without being read or freed.
TEST_F(PeripheryEntriesTest, AColourTransformIsReadOnlyByTheDeviceThatMadeIt) {
  EnableWith(true);
  // A second device of the process with the same PDL colour entries.
  TestPdev other;
  // This device is never enabled through a host, so its hooks are filled in by hand.
  other->pfnPdlHook.pfnCreateColourTransform = AsPfn(&PdlColourEntries::Create);
  other->pfnPdlHook.pfnDeleteColourTransform = AsPfn(&PdlColourEntries::Delete);
  auto create = host.Ddi<PFN_CreateXform>(INDEX_DrvIcmCreateColorTransform);
  auto check = host.Ddi<PFN_CheckBits>(INDEX_DrvIcmCheckBitmapBits);
  const auto otherDevice = reinterpret_cast<DHPDEV>(other.get());
  alignas(8) BYTE spaceBytes[600] = {};
  auto* space = reinterpret_cast<LPLOGCOLORSPACEW>(spaceBytes);
  PdlColourEntries::transformAnswer = 0x5150;
  HANDLE mine = create(Device(), space, nullptr, 0, nullptr, 0, nullptr, 0, 0);
  ASSERT_NE(mine, nullptr);
  // A second value, different from the first, so that the release log shows whose transform was
  // deleted.
  PdlColourEntries::transformAnswer = 0x6160;
  HANDLE theirs = DrvIcmCreateColorTransform(otherDevice, space, nullptr, 0, nullptr, 0, nullptr, 0, 0);
  ASSERT_NE(theirs, nullptr);
  EXPECT_TRUE(ICM_IsDriverTransform(host.pdev(), mine));
  // Checked in both directions: each device knows its own handle and refuses the other's, although
  // the same driver made both.
  EXPECT_FALSE(ICM_IsDriverTransform(host.pdev(), theirs));
  EXPECT_TRUE(ICM_IsDriverTransform(other.get(), theirs));
  EXPECT_FALSE(ICM_IsDriverTransform(other.get(), mine));

  const SIZEL size = {2, 1};
  HBITMAP bitmap = EngCreateBitmap(size, 0, BMF_24BPP, 0, nullptr);
  SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(pso, nullptr);
  // The bitmap is 2 by 1 pixels, so there are two results. The filler 0xAA tells a result that was
  // never written from the 0 of an accepted check.
  std::vector<BYTE> results(2, 0xAA);
  EXPECT_FALSE(check(otherDevice, mine, pso, results.data()));
  EXPECT_EQ(results, std::vector<BYTE>(2, 0xAA)) << "another device's handle writes no result";
  EXPECT_TRUE(check(Device(), mine, pso, results.data()));
  EXPECT_EQ(results, std::vector<BYTE>(2, 0));

  // Taken as a baseline before the refused deletes; an equal count at the end shows that none of
  // them passed a foreign pointer to the heap.
  const SIZE_T badFrees = XlHeapBadPointerCount();
  SetLastError(0);
  EXPECT_FALSE(DrvIcmDeleteColorTransform(otherDevice, mine));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(PdlColourEntries::deleted.empty()) << "another device deletes nothing of this one's";
  // The owner can still delete it, so the refused attempt by the other device did no harm to the
  // handle.
  EXPECT_TRUE(DrvIcmDeleteColorTransform(Device(), mine));
  EXPECT_EQ(PdlColourEntries::deleted, std::vector<ULONG_PTR>{0x5150});
  // Deleted once, the handle is gone: neither a second delete nor a check reads it.
  EXPECT_FALSE(DrvIcmDeleteColorTransform(Device(), mine));
  EXPECT_FALSE(check(Device(), mine, pso, results.data()));
  // A record shaped like the driver's that it never made is not the driver's.
  alignas(8) BYTE made[sizeof(ColourTransformHandle)] = {};
  const DWORD owner = COLOR_TRANSFORM_OWNER_DRIVER;
  // Puts the owner word at the start of the record and leaves the rest zero. Copying the bytes
  // avoids writing to the buffer through a pointer of another type.
  std::memcpy(made, &owner, sizeof owner);
  EXPECT_FALSE(DrvIcmDeleteColorTransform(Device(), made));
  EXPECT_FALSE(check(Device(), made, pso, results.data()));
  EXPECT_EQ(XlHeapBadPointerCount(), badFrees) << "nothing the driver did not allocate was freed";
  EXPECT_EQ(PdlColourEntries::deleted.size(), 1u);

  EXPECT_TRUE(DrvIcmDeleteColorTransform(otherDevice, theirs));
  // The log holds each transform once, in the order of deletion: the refused calls in between have
  // added nothing.
  EXPECT_EQ(PdlColourEntries::deleted, (std::vector<ULONG_PTR>{0x5150, 0x6160}));
  EngUnlockSurface(pso);
  // The surface is unlocked before its bitmap is deleted, as GDI expects.
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

// A reset re-creates the device: the new one takes the transforms over and deletes them.
TEST_F(PeripheryEntriesTest, AResetHandsTheColourTransformsToTheNewDevice) {
  EnableWith(true);
  auto create = host.Ddi<PFN_CreateXform>(INDEX_DrvIcmCreateColorTransform);
  alignas(8) BYTE spaceBytes[600] = {};
  auto* space = reinterpret_cast<LPLOGCOLORSPACEW>(spaceBytes);
  PdlColourEntries::transformAnswer = 0x7170;
  HANDLE kept = create(Device(), space, nullptr, 0, nullptr, 0, nullptr, 0, 0);
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(host.Reset()) << GetLastError();
  // The device is read from the host again after the reset, so this asks the new device about a
  // handle that the old one made.
  EXPECT_TRUE(ICM_IsDriverTransform(host.pdev(), kept));
  EXPECT_TRUE(DrvIcmDeleteColorTransform(Device(), kept));
  EXPECT_EQ(PdlColourEntries::deleted.back(), 0x7170u);
}

TEST_F(PeripheryEntriesTest, NoProviderOrAHandledRefusalMakesNoTransform) {
  EnableWith(true);
  auto create = host.Ddi<PFN_CreateXform>(INDEX_DrvIcmCreateColorTransform);
  alignas(8) BYTE spaceBytes[600] = {};
  auto* space = reinterpret_cast<LPLOGCOLORSPACEW>(spaceBytes);
  PdlColourEntries::transformAnswer = 0;
  // Two ways to end without a transform: first the module says it dealt with the request but gives
  // 0, then it says that it did not. Neither may produce a handle, and with no handle there is
  // nothing to release.
  PdlColourEntries::handledAnswer = 1;
  EXPECT_EQ(create(Device(), space, nullptr, 0, nullptr, 0, nullptr, 0, 0), nullptr);
  PdlColourEntries::handledAnswer = 0;
  EXPECT_EQ(create(Device(), space, nullptr, 0, nullptr, 0, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(PdlColourEntries::deleted.empty());
}

TEST_F(PeripheryEntriesTest, BitmapCheckWritesOneResultPerPixelOfEveryRow) {
  EnableWith(true);
  auto create = host.Ddi<PFN_CreateXform>(INDEX_DrvIcmCreateColorTransform);
  auto check = host.Ddi<PFN_CheckBits>(INDEX_DrvIcmCheckBitmapBits);
  alignas(8) BYTE spaceBytes[600] = {};
  auto* space = reinterpret_cast<LPLOGCOLORSPACEW>(spaceBytes);
  PdlColourEntries::transformAnswer = 0x77;
  HANDLE h = create(Device(), space, nullptr, 0, nullptr, 0, nullptr, 0, 0);
  ASSERT_NE(h, nullptr);
  const struct {
    ULONG format;
    bool accepted;
  } kCases[] = {{BMF_32BPP, true}, {BMF_24BPP, true}, {BMF_8BPP, false}};
  for (const auto& c : kCases) {
    const SIZEL size = {10, 3};
    HBITMAP bitmap = EngCreateBitmap(size, 0, c.format, 0, nullptr);
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    ASSERT_NE(pso, nullptr);
    // 10 by 3 pixels need 30 results; the 10 spare bytes show a write past the end. Results are
    // packed without row padding, although a 24-bit row of 30 bytes takes 32 in a bitmap.
    std::vector<BYTE> results(40, 0xAA);
    EXPECT_EQ(check(Device(), h, pso, results.data()) != FALSE, c.accepted) << c.format;
    for (size_t i = 0; i < results.size(); ++i) {
      // An accepted format clears results 0 to 29 and leaves 30 to 39 alone; for the refused 8-bit
      // format all 40 keep the filler.
      const BYTE expected = (c.accepted && i < 30) ? 0 : 0xAA;
      EXPECT_EQ(results[i], expected) << c.format << " at " << i;
    }
    EngUnlockSurface(pso);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  }
  // A null handle is refused even with a valid surface, and here there is no result buffer to
  // write to either.
  EXPECT_FALSE(check(Device(), nullptr, host.Surface(), nullptr));
  // Releases the transform while the device that made it is still enabled.
  host.Ddi<PFN_DeleteXform>(INDEX_DrvIcmDeleteColorTransform)(Device(), h);
}

}  // namespace
