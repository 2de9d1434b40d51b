// What the host-side print benchmarks share: a job description parsed once, then printed through
// the driver from loading it to the job's last byte, once an iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "tools/xlprint/print_job.h"

// A request for the model whose data file is named, from the build's driver directory.
inline PrintRequest BenchPrintRequest(const char16_t* dataFile) {
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"bench printer";
  request.host.dataFile = dataFile;
  return request;
}

// Parses text and prints it with request once an iteration, handing each outcome to take; a job
// that does not parse or does not print ends the benchmark with its error.
template <typename Take>
void PrintEachIteration(benchmark::State& state, const std::string& text, const std::string& origin,
                        const PrintRequest& request, Take take) {
  JobDescription job;
  std::string error;
  if (!ParseJobDescription(text, origin, "", &job, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    PrintOutcome outcome;
    if (!PrintJobThroughDriver(request, job, &outcome, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    take(outcome);
  }
}
