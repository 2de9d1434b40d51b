/*
 * Runs job-ticket writers on a device and returns what they wrote as decoded lines. The
 * constructor registers a control that leads the writers to the device's job view and to a sink
 * whose stream is the device itself, so their text ends up in pjl. Each run refreshes the view's
 * names and client identifier from the device, empties pjl, calls the entries and decodes the
 * bytes, so settings must be in place before the run.
 */
#include "tests/model/profiles/tickets/ticket_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "model/profiles/jpk_output.h"
#include "support/xlstream/xl_job_view.h"

namespace tickets_test {
namespace {

// Only the pointer is kept, so the text must outlive the runs that read it.
const char* g_clientIdentifier = nullptr;

TicketDevice* Of(void* stream) { return static_cast<TicketDevice*>(stream); }

// The raw string writer as the PDL module's: a text that ends within 256 bytes, unchanged.
BOOL WriteString(void* stream, const char* text) {
  ++Of(stream)->writeStringCalls;
  const size_t n = strnlen(text, 256);
  if (n == 256) return FALSE;
  Of(stream)->pjl.append(text, n);
  return TRUE;
}

template <size_t N>
void SetName(WCHAR (&field)[N], bool present, const std::u16string& name) {
  // The field is cleared in full and at most N - 1 characters are copied, so a long name is cut
  // and the last unit stays zero.
  std::fill(field, field + N, WCHAR{0});
  if (!present) return;
  std::copy_n(name.begin(), std::min(name.size(), N - 1), field);
}

// The names and the client identifier of the header run's view as the PDL module would read
// them; the computer name is none when it does not fit, as the platform's answer.
void FillView(TicketDevice& device) {
  JobView& view = device.runView;
  SetName(view.jobMachineName, device.hasMachineName, device.machineName);
  SetName(view.wideComputerName, device.hasComputerName && device.computerName.size() < kJobComputerNameChars,
          device.computerName);
  view.clientIdentifier = device.clientIdentifier != nullptr ? device.clientIdentifier : g_clientIdentifier;
}

// The job header's order of the ticket entries.
constexpr int kHeaderOrder[] = {93, 78, 72, 74, 75, 76, 73, 86, 87, 90, 91, 92, 77, 83, 84, 79, 80, 81, 82, 94, 71, 105, 89};

}  // namespace

// Packs three ten-bit values into one entry: 3, 1, 1 gives 3 + 1024 + 1048576 = 1049603. A value
// above 1023 loses its upper bits.
void TicketDevice::InsertPage(int i, DWORD tab, DWORD groupA, DWORD groupB) {
  SetSettings(settings_field::InsertPages, (tab & 0x3FF) | ((groupA & 0x3FF) << 10) | ((groupB & 0x3FF) << 20),
              static_cast<DWORD>(i));
}

TicketDevice::TicketDevice() {
  runView.device = pdev();
  // WriteString casts this pointer back to a TicketDevice, and the control points into the object
  // too, so a copied device would still lead to the first one.
  sink.stream = this;
  sink.writeString = &WriteString;
  control = JobControl{&runView, &sink};
  JPK_SetControl(pdev(), &control);
}

void InstallTicketFakes(const char* clientIdentifier) {
  g_clientIdentifier = clientIdentifier;
}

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
  FillView(device);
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
  FillView(device);
  device.pjl.clear();
  entry(device.pdev());
  return DecodedLines(device.pjl);
}

}  // namespace tickets_test
