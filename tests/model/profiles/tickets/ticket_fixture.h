// A device for the job-ticket tests: the profile test device plus the values the ticket writers
// take from the PDL module and the spooler, behind both service tables; and the job's header
// lines decoded from what the device captured.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/profiles/model_profile.h"
#include "model/profiles/ticket_services.h"
#include "support/profiles/fake_profile_device.h"

namespace tickets_test {

const TicketServices* FakeTicketServices();

struct TicketDevice : profiles_test::FakeDevice {
  TicketDevice() { PRF_SetTicketServices(pdev(), FakeTicketServices()); }
  LONG copies = 1;
  BYTE specialJob = 0;
  USHORT brandMediaId = 0;
  DWORD paper256 = 0;
  DWORD jobIdentity = 0;
  DWORD jobId = 0;
  bool hasMachineName = false;
  std::u16string machineName;
  bool hasComputerName = false;
  std::u16string computerName;
  std::set<std::pair<USHORT, USHORT>> brandTabStock;  // (media type, brand id) pairs that are tab stock
  int writeStringCalls = 0;

  void Settings16(const SettingsField& field, DWORD value) { SetSettings(field, value); }
  void Settings8(const SettingsField& field, DWORD value) { SetSettings(field, value); }
  void Settings32(const SettingsField& field, DWORD value) { SetSettings(field, value); }
  void Prop(DWORD number, DWORD value, DWORD width) { SetProperty(number, value, width); }
  void InsertPage(int i, DWORD tab, DWORD groupA, DWORD groupB);
};

// Gives new TicketDevices the fake profile services, and the ticket table this client identifier.
void InstallTicketServices(const char* clientIdentifier = nullptr);

// Every PJL line of the captured bytes, decoded, as its text followed by its exact line end
// ("\n" or "\r\n"); a line without an end or bytes that are not PJL fail the test.
std::vector<std::string> DecodedLines(const std::string& bytes);

// The ticket prefix + text + line end, as DecodedLines gives it.
inline std::string Lf(const std::string& text) { return "@PJL COMMENT KYRPJL SET " + text + "\n"; }
inline std::string CrLf(const std::string& text) { return "@PJL COMMENT KYRPJL SET " + text + "\r\n"; }

// Runs the job-ticket entries of the device's operations table in the job header's order (the
// name lines 104 and 103 left out) and decodes the output.
std::vector<std::string> RunHeaderTickets(TicketDevice& device, bool quantityLine = false);

// Runs one entry function and decodes the output.
std::vector<std::string> RunEntry(TicketDevice& device, void (*entry)(PDEV*));

}  // namespace tickets_test
