// The module path: a bare file name from the driver directory, refused rather than cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contracts/function_cast.h"
#include "render/raster/renderer_factory.h"
#include "render/raster/module_loader.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::RasterDevice;

// The tests build module records from raw bytes, then check which names count as bare and how a
// name is joined to the driver directory. The byte count is passed separately and includes the
// terminator where there is one, so a case can also fill the name field without ending it.
RendererModuleRecord RecordNamed(const char* name, size_t cb) {
  RendererModuleRecord record{};
  std::memcpy(record.szModule, name, cb);
  return record;
}

TEST(ModuleNames, OnlyBareFileNamesAreAccepted) {
  struct NameCase {
    const char* name;
    size_t cb;
    BOOL bBare;
  };
  const NameCase cases[] = {
      {"bandrgb.so", 11, TRUE},   {"abcdefgh.dll", 13, TRUE}, {"", 1, FALSE},
      {"../band.so", 11, FALSE},  {"sub/band.so", 12, FALSE}, {"sub\\band", 9, FALSE},
      {"c:band", 7, FALSE},       {".", 2, FALSE},            {"..", 3, FALSE},
      {"abcdefghijklm", 13, FALSE},  // fills the field with no terminator
  };
  for (const NameCase& c : cases) {
    const RendererModuleRecord record = RecordNamed(c.name, c.cb);
    EXPECT_EQ(Rnd_IsBareModuleName(&record), c.bBare) << c.name;
  }
}

TEST(ModulePath, IsTheDriverDirectoryAndTheNameWhenItFits) {
  RasterDevice dev;
  std::u16string dir = u"/drv/x";
  dev.pdev()->pszDriverDir = dir.data();
  const RendererModuleRecord record = RecordNamed("band.so", 8);
  WCHAR path[RND_MODULE_PATH_CHARS + 1];
  ASSERT_TRUE(Rnd_BuildModulePath(dev.pdev(), &record, path));
  // The separator is a backslash even when the directory itself uses forward slashes.
  EXPECT_EQ(std::u16string(path), u"/drv/x\\band.so");
  // The device holds a bare pointer into dir, which is destroyed before dev, so it is cleared
  // first.
  dev.pdev()->pszDriverDir = nullptr;
}

TEST(ModulePath, APathThatDoesNotFitIsRefusedNotCut) {
  RasterDevice dev;
  const RendererModuleRecord record = RecordNamed("band.so", 8);  // 7 characters
  // The separator and the name take 8 of the 256 characters.
  for (size_t cchDir : {size_t{248}, size_t{249}, size_t{400}}) {
    std::u16string dir(cchDir, u'd');
    dev.pdev()->pszDriverDir = dir.data();
    WCHAR path[RND_MODULE_PATH_CHARS + 1];
    // A non-zero first character makes the later check for 0 prove that a refusal empties the
    // path.
    path[0] = u'?';
    // 248 + 8 is exactly 256 and fits, since the buffer has one more place for the terminator; 249
    // is the first length refused.
    const BOOL bFits = cchDir + 8 <= RND_MODULE_PATH_CHARS;
    EXPECT_EQ(Rnd_BuildModulePath(dev.pdev(), &record, path), bFits) << cchDir;
    if (bFits) {
      EXPECT_EQ(std::u16string(path).size(), cchDir + 8);
    } else {
      EXPECT_EQ(path[0], 0);
    }
  }
  dev.pdev()->pszDriverDir = nullptr;
}

}  // namespace
