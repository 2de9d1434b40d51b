#include "tests/model/profiles/tickets/ticket_fixture.h"

#include <gtest/gtest.h>

#include "support/xlstream/xl_job_view.h"

namespace tickets_test {
namespace {

TicketDevice* Dev(PDEV* d) { return static_cast<TicketDevice*>(reinterpret_cast<profiles_test::FakeDevice*>(d)); }
TicketDevice* Dev(PdlModuleState* s) {
  return static_cast<TicketDevice*>(reinterpret_cast<profiles_test::FakeDevice*>(s));
}

BOOL WriteString(PDEV* d, const char* text) {
  ++Dev(d)->writeStringCalls;
  const size_t n = strnlen(text, 256);
  if (n == 256) return FALSE;
  Dev(d)->pjl.append(text, n);
  return TRUE;
}

BOOL IsTabStock(PDEV* d, USHORT type, USHORT brand) {
  if (brand == 0) return type == 0x16;
  return Dev(d)->brandTabStock.count({type, brand}) != 0;
}

BOOL MachineName(PDEV* d, WCHAR* buffer, DWORD chars) {
  TicketDevice* dev = Dev(d);
  if (!dev->hasMachineName) return FALSE;
  DWORD i = 0;
  for (; i + 1 < chars && i < dev->machineName.size(); ++i) buffer[i] = dev->machineName[i];
  buffer[i] = 0;
  return TRUE;
}

TicketDevice* g_computerOwner = nullptr;  // the computer name is process-wide, as on the platform

BOOL ComputerName(LPWSTR buffer, DWORD* chars) {
  if (!g_computerOwner || !g_computerOwner->hasComputerName) return FALSE;
  const std::u16string& name = g_computerOwner->computerName;
  if (name.size() + 1 > *chars) {
    *chars = static_cast<DWORD>(name.size() + 1);
    return FALSE;
  }
  for (size_t i = 0; i <= name.size(); ++i) buffer[i] = i < name.size() ? name[i] : 0;
  *chars = static_cast<DWORD>(name.size());
  return TRUE;
}

TicketServices g_services = {
    [](PDEV* d) { return Dev(d)->copies; },
    [](PdlModuleState* s) { return Dev(s)->specialJob; },
    [](PdlModuleState* s) { return Dev(s)->brandMediaId; },
    [](PdlModuleState* s) { return Dev(s)->paper256; },
    [](PdlModuleState* s) { return Dev(s)->jobIdentity; },
    IsTabStock,
    nullptr,
    WriteString,
    [](PDEV* d) { return Dev(d)->jobId; },
    MachineName,
    ComputerName,
    nullptr,
};

// The job header's order of the ticket entries.
constexpr int kHeaderOrder[] = {93, 78, 72, 74, 75, 76, 73, 86, 87, 90, 91, 92, 77, 83, 84, 79, 80, 81, 82, 94, 71, 105, 89};

}  // namespace

void TicketDevice::InsertPage(int i, DWORD tab, DWORD groupA, DWORD groupB) {
  SetSettings(settings_field::InsertPages, (tab & 0x3FF) | ((groupA & 0x3FF) << 10) | ((groupB & 0x3FF) << 20),
              static_cast<DWORD>(i));
}

void InstallTicketServices(const char* clientIdentifier) {
  profiles_test::InstallFakeServices();
  g_services.clientIdentifier = clientIdentifier;
}

const TicketServices* FakeTicketServices() { return &g_services; }

std::vector<std::string> DecodedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  if (bytes.empty()) return lines;
  const xlstream::JobView view(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(view.ok()) << view.errorText();
  for (const xldump::PjlLine& line : view.pjlLines()) {
    EXPECT_NE(line.lineEnd, xldump::LineEnd::None) << line.text;
    lines.push_back(line.text + (line.lineEnd == xldump::LineEnd::CRLF ? "\r\n" : "\n"));
  }
  return lines;
}

std::vector<std::string> RunHeaderTickets(TicketDevice& device, bool quantityLine) {
  g_computerOwner = &device;
  device.pjl.clear();
  const ModelOpsTable* ops = device.profile.ops;
  if (!ops) return {};
  for (int entry : kHeaderOrder) {
    if (entry == 74 && !quantityLine) continue;
    if (entry == 88) continue;
    auto fn = reinterpret_cast<void (*)(PDEV*)>(ops->entry[entry]);
    if (fn) fn(device.pdev());
  }
  return DecodedLines(device.pjl);
}

std::vector<std::string> RunEntry(TicketDevice& device, void (*entry)(PDEV*)) {
  g_computerOwner = &device;
  device.pjl.clear();
  entry(device.pdev());
  return DecodedLines(device.pjl);
}

}  // namespace tickets_test
