// PDL_Escape over outside buffers: the first byte picks the escape, the next two give the size
// of the caller's output buffer, the fourth may shorten the input size below the bytes that
// follow (a caller's buffer is never smaller than the size it names); the rest is the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/module/device_info.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/job_services_double.h"

namespace {

constexpr ULONG kEscapes[] = {kEscQueryEscSupport, kEscPassThrough,      kEscIdentityQuery,      kEscIdentitySecure,
                              kEscIdentityLogin,   kEscIdentityMailbox,  kEscIdentityDestination, 0x3005};

// A model of the real profiles with a PJL-wrapped stream, enabled once for every input.
constexpr DWORD kModel = 1008;

struct EscapeDevice {
  EscapeDevice() : jobs(dev) {
    dev.SetSetting(DMPROP_OutputMode_102, 1, 2);
    enabled = dev.Enable();
  }
  pdltest::FakeCoreDevice dev{kModel};
  pdltest::JobServices jobs;
  bool enabled = false;
};

EscapeDevice& Device() {
  static EscapeDevice device;
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  EscapeDevice& d = Device();
  if (!d.enabled) return 0;
  const ULONG escape = kEscapes[data[0] % (sizeof(kEscapes) / sizeof(kEscapes[0]))];
  const ULONG outSize = static_cast<ULONG>(data[1]) | (static_cast<ULONG>(data[2] & 0x0F) << 8);
  const bool shortened = (data[3] & 0x80) != 0;
  std::vector<BYTE> in(data + 4, data + size);
  std::vector<BYTE> out(outSize);
  ULONG inSize = static_cast<ULONG>(in.size());
  if (shortened && inSize > 0) inSize = static_cast<ULONG>(in.size()) - (data[3] & 0x7F) % inSize;
  DWORD handled = 0;
  PDL_Escape(d.dev.pdev(), nullptr, escape, inSize, in.empty() ? nullptr : in.data(), outSize,
             out.empty() ? nullptr : out.data(), &handled);
  return 0;
}
