// A device for the job-ticket tests: the profile test device plus the values the ticket writers
// take from the PDL module and the spooler, handed to them as the view of a header run the
// device carries; and the job's header lines decoded from what the device captured.
#pragma once

#include <string>
#include <vector>

#include "model/profiles/model_profile.h"
#include "model/profiles/job_view.h"
#include "model/profiles/ticket_values.h"
#include "support/profiles/fake_profile_device.h"

namespace tickets_test {

struct TicketDevice : profiles_test::FakeDevice {
  TicketDevice();
  TicketDevice(const TicketDevice&) = delete;
  TicketDevice& operator=(const TicketDevice&) = delete;
  // The run the entries are called in: its view holds the values below (the names and the client
  // identifier are put in as each entry runs), its sink writes into `pjl`.
  JobView runView{.copies = 1};
  JobSink sink{};
  JobControl control{};
  LONG& copies = runView.copies;
  BYTE& specialJob = runView.specialJob;
  USHORT& brandMediaId = runView.brandMediaId;
  DWORD& paper256 = runView.paper256Flag;
  DWORD& jobIdentity = runView.jobIdentity;
  DWORD& jobId = runView.spoolerJobId;
  bool hasMachineName = false;
  std::u16string machineName;
  bool hasComputerName = false;
  std::u16string computerName;
  const char* clientIdentifier = nullptr;  // null: the one InstallTicketFakes gave
  int writeStringCalls = 0;

  void Settings16(const SettingsField& field, DWORD value) { SetSettings(field, value); }
  void Settings8(const SettingsField& field, DWORD value) { SetSettings(field, value); }
  void Settings32(const SettingsField& field, DWORD value) { SetSettings(field, value); }
  void Prop(DWORD number, DWORD value, DWORD width) { SetProperty(number, value, width); }
  void InsertPage(int i, DWORD tab, DWORD groupA, DWORD groupB);
};

// Gives new TicketDevices the fake profile services, and every device's runs this client
// identifier unless the device has its own.
void InstallTicketFakes(const char* clientIdentifier = nullptr);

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
