// The driver file's version block (a version resource holding only its fixed part).
#include <array>

#include "plat/kernel.h"

namespace {

// Builds the 92-byte version resource at compile time and lists it as RT_VERSION number 1. The
// constants feed MakeVersionBlock, whose bytes stay in static storage because the resource entry
// keeps a pointer to them. A version packs two numbers into each DWORD, high word first:
// 0x00030001 is 3 and 1.
constexpr DWORD kFileVersionMS = 0x00030001;  // 3.1
constexpr DWORD kFileVersionLS = 0x00000000;  // .0.0
constexpr DWORD kFixedInfoSignature = 0xFEEF04BD;
constexpr DWORD kFileOsNtWindows32 = 0x00040004;
constexpr DWORD kFileTypeDriver = 3;
constexpr DWORD kFileSubtypePrinter = 1;

constexpr char16_t kKey[] = u"VS_VERSION_INFO";            // 16 characters with the terminator
// Three leading WORDs take 6 bytes, the key 32 and the padding 2, which makes 40; the 52 fixed
// bytes bring the block to 92.
constexpr std::size_t kHeaderBytes = 6 + sizeof kKey + 2;  // padded to a 32-bit boundary
constexpr std::size_t kFixedBytes = 13 * 4;
constexpr std::size_t kBlockBytes = kHeaderBytes + kFixedBytes;

// Stored little-endian, field by field.
constexpr std::array<BYTE, kBlockBytes> MakeVersionBlock() {
  std::array<BYTE, kBlockBytes> b{};
  std::size_t at = 0;
  auto word = [&](WORD v) {
    b[at++] = static_cast<BYTE>(v);
    b[at++] = static_cast<BYTE>(v >> 8);
  };
  auto dword = [&](DWORD v) {
    word(static_cast<WORD>(v));
    word(static_cast<WORD>(v >> 16));
  };
  word(static_cast<WORD>(kBlockBytes));
  word(static_cast<WORD>(kFixedBytes));
  word(0);  // binary value
  // The range covers the whole array, so the key's terminator is written too.
  for (char16_t c : kKey) word(c);
  word(0);  // padding
  // The version pair appears twice because the fixed part holds a file version and then a product
  // version.
  const DWORD fixed[13] = {kFixedInfoSignature,
                           0x00010000,
                           kFileVersionMS,
                           kFileVersionLS,
                           kFileVersionMS,
                           kFileVersionLS,
                           0x3F,
                           0,
                           kFileOsNtWindows32,
                           kFileTypeDriver,
                           kFileSubtypePrinter,
                           0,
                           0};
  for (DWORD v : fixed) dword(v);
  return b;
}

constexpr std::array<BYTE, kBlockBytes> kVersionBlock = MakeVersionBlock();
static_assert(kVersionBlock.size() == 92, "version resource of the platform's layout");

const XlResourceEntry kVersionResource[] = {{RT_VERSION, 1, kVersionBlock.data(), kBlockBytes}};
XL_RESOURCES(driver_version_block, kVersionResource);

}  // namespace
