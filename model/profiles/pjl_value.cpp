#include "model/profiles/pjl_value.h"

#include "model/profiles/profile_device.h"
#include "encoding/pjl_sanitizer/pjl_sanitizer.h"

namespace {

constexpr int kWideLimit = 255;
constexpr size_t kAnsiScratchBytes = 1024;  // 255 wide characters in any code page, terminated

UINT CodePage(PDEV* device) {
  const ProfileServices* svc = PRF_Services(device);
  return svc && svc->GetACP ? svc->GetACP() : 0;
}

PjlLeadByteTest LeadByteTest(PDEV* device) {
  const ProfileServices* svc = PRF_Services(device);
  return svc ? svc->IsDBCSLeadByteEx : nullptr;  // the platform's test has the sanitiser's shape
}

}  // namespace

size_t PRF_PjlValueFromAnsi(PDEV* device, char* out, size_t outSize, const CHAR* ansi, size_t ansiCapacity,
                            size_t maxBytes) {
  return PJL_SanitizeQuotedValue(out, outSize, ansi, ansi ? ansiCapacity : 0, maxBytes, CodePage(device),
                                 LeadByteTest(device));
}

size_t PRF_PjlValueFromWide(PDEV* device, char* out, size_t outSize, const WCHAR* wide, size_t maxBytes) {
  char ansi[kAnsiScratchBytes];
  ansi[0] = 0;
  size_t converted = 0;
  const ProfileServices* svc = PRF_Services(device);
  if (wide && svc && svc->WideCharToMultiByte) {
    int count = 0;
    while (count < kWideLimit && wide[count] != 0) ++count;
    if (count == kWideLimit && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) --count;
    if (count > 0) {
      const int written = svc->WideCharToMultiByte(CodePage(device), 0, wide, count, ansi,
                                                   static_cast<int>(kAnsiScratchBytes - 1), nullptr, nullptr);
      converted = written > 0 ? static_cast<size_t>(written) : 0;
    }
  }
  ansi[converted] = 0;
  return PRF_PjlValueFromAnsi(device, out, outSize, ansi, converted, maxBytes);
}
