/*
 * Builds each resident face's PFM from the fonts under /usr/share/fonts and compares it byte for
 * byte with the resource of the same number in the driver module, then checks the selection
 * strings of two faces. Resource() fetches the committed bytes and turns a missing resource into
 * an empty vector. Since a built PFM must not be empty, a missing resource shows up as a mismatch
 * rather than passing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/kernel.h"
#include "support/text/device_font_list.h"
#include "tools/fontmetrics/pfm_writer.h"
#include "tools/fontmetrics/resident_faces.h"

namespace {

std::vector<BYTE> Resource(HMODULE module, DWORD type, DWORD id) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (res == nullptr) return {};
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
  return std::vector<BYTE>(data, data + SizeofResource(module, res));
}

TEST(FontMetricsGenerator, CommittedResourcesAreReproducible) {
  HMODULE module = texttest::DriverFileModule();
  ASSERT_NE(module, nullptr);
  std::size_t count = 0;
  const fontmetrics::ResidentFace* faces = fontmetrics::ResidentFaces(&count);
  ASSERT_EQ(count, 113u);
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(faces[i].number);
    EXPECT_EQ(faces[i].number, static_cast<int>(i + 1));
    std::string error;
    std::vector<uint8_t> pfm = fontmetrics::BuildPfm(faces[i], "/usr/share/fonts", &error);
    ASSERT_FALSE(pfm.empty()) << error;
    EXPECT_EQ(Resource(module, 259, faces[i].number), std::vector<BYTE>(pfm.begin(), pfm.end()));
    // The first kOlderSetCount faces are stored under type 258 as well, with the same bytes as
    // under 259.
    if (i < fontmetrics::kOlderSetCount) {
      EXPECT_EQ(Resource(module, 258, faces[i].number), Resource(module, 259, faces[i].number));
    }
  }
  // One number past the end of each type must find nothing, so a leftover resource is noticed.
  EXPECT_TRUE(Resource(module, 258, 74).empty());
  EXPECT_TRUE(Resource(module, 259, 114).empty());
}

TEST(FontMetricsGenerator, SelectionStrings) {
  std::size_t count = 0;
  const fontmetrics::ResidentFace* faces = fontmetrics::ResidentFaces(&count);
  EXPECT_EQ(fontmetrics::SelectionString(faces[0]), "\x1B(19U\x1B(s0p#PITCHh0s0b4099T");
  EXPECT_EQ(fontmetrics::SelectionString(faces[39]), "\x1B(19U\x1B(s1p#HEIGHTv1s3b16602T");
}

}  // namespace
