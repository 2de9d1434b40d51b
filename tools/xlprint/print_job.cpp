#include "tools/xlprint/print_job.h"

bool PrintJobThroughDriver(const PrintRequest& request, const JobDescription& job, PrintOutcome* outcome,
                           std::string* error) {
  *outcome = PrintOutcome{};
  DriverHost host;
  if (!host.Open(request.host, error)) return false;
  std::vector<unsigned char> devmode;
  if (!BuildDevmode(host, request.settings, &devmode, error)) return false;
  if (!host.EnableDevice(devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()), error)) return false;
  if (!PlayJob(host, job, request.play, &outcome->played, error)) return false;
  outcome->bytes = host.JobBytes();
  outcome->pages = host.pagesSent();
  if (outcome->bytes.empty()) {
    *error = "the driver wrote no bytes for the job";
    return false;
  }
  return true;
}
