// Programs measured side by side: xlprint and another PCL XL writer run to their end, each with
// its processor time, wall time, peak memory and output size.
#pragma once

#include <string>
#include <vector>

namespace sidebyside {

struct Run {
  bool ok = false;
  double seconds = 0;     // wall
  double cpuSeconds = 0;  // user and system
  double peakMiB = 0;
  long long outputBytes = 0;
};

// A benchmark program's main: starts the process that runs the programs, then the benchmarks. A
// child's peak resident set counts what its process held before it replaced itself with the
// program, so the programs are started by a small process forked before the benchmarks make
// their data.
int BenchmarkMain(int argc, char** argv);

// Runs a program to its end with its standard output to /dev/null: its figures and the size of
// `output`.
Run RunProgram(const std::vector<std::string>& argv, const std::string& output);

// Where a program is on PATH, or empty.
std::string FindProgram(const std::string& name);

bool WriteFile(const std::string& path, const void* data, std::size_t size);
inline bool WriteFile(const std::string& path, const std::string& text) { return WriteFile(path, text.data(), text.size()); }

// A fresh folder for a benchmark's files under TMPDIR (else /tmp), named for the process.
std::string ScratchFolder(const std::string& name);

}  // namespace sidebyside
