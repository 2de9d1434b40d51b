/*
 * Runs external programs for a benchmark and measures their time, processor time, peak memory and
 * output size. BenchmarkMain forks a helper process first; RunProgram then sends it a command line
 * over one pipe and waits for the figures on another, so programs run one at a time. The remaining
 * functions find programs on PATH, write input files and name scratch folders.
 */
#include "bench/tools/xlprint/side_by_side.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sidebyside {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Starts the programs the benchmark compares. A child's peak resident set counts what its
// process held before it replaced itself with the program, so they are started by a small
// process forked before the benchmark made its data: it reads a command line from a pipe, runs
// it to its end and answers with the figures.
class Launcher {
 public:
  // Each side closes the pipe ends it does not use. Otherwise the helper would hold its own
  // request pipe open and not see end of file when the benchmark exits, and the benchmark would
  // wait forever on a helper that died.
  static void Start() {
    int requests[2], answers[2];
    if (pipe(requests) != 0 || pipe(answers) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      close(requests[1]);
      close(answers[0]);
      Serve(requests[0], answers[1]);
      // _exit skips the exit handlers and stdio buffers copied from the parent by the fork.
      _exit(0);
    }
    close(requests[0]);
    close(answers[1]);
    if (pid > 0) {
      toLauncher_ = requests[1];
      fromLauncher_ = answers[0];
    }
  }

  // A request is the byte count followed by the arguments, each ended by a null: "gs", "-q"
  // travels as 6 bytes. Without a helper, or when a pipe fails, the Run comes back with its
  // initial values.
  static Run Execute(const std::vector<std::string>& argv) {
    Run run;
    std::string request;
    for (const std::string& a : argv) request += a + '\0';
    const unsigned size = static_cast<unsigned>(request.size());
    Answer answer{};
    if (toLauncher_ < 0 || !WriteAll(toLauncher_, &size, sizeof size) ||
        !WriteAll(toLauncher_, request.data(), size) || !ReadAll(fromLauncher_, &answer, sizeof answer)) {
      return run;
    }
    run.ok = answer.ok != 0;
    run.seconds = answer.seconds;
    run.cpuSeconds = answer.cpuSeconds;
    run.peakMiB = static_cast<double>(answer.peakKiB) / 1024.0;
    return run;
  }

 private:
  // Sent as raw bytes, which works because both ends are the same program image after a fork.
  struct Answer {
    int ok;
    double seconds, cpuSeconds;
    long peakKiB;
  };

  static bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(fd, p, size);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // A pipe may deliver fewer bytes than asked for, hence the loop; a read of 0 means the other end
  // is closed.
  static bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t n = read(fd, p, size);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Handles requests until the pipe closes, and answers each one it has read in full, with zeros
  // if the program could not be started, so that Execute is not left waiting.
  static void Serve(int in, int out) {
    unsigned size = 0;
    while (ReadAll(in, &size, sizeof size)) {
      std::string request(size, '\0');
      if (!ReadAll(in, request.data(), size)) return;
      std::vector<char*> args;
      // The pointers refer into the request itself, so it must stay unchanged until execv. For the
      // 6 bytes of "gs", "-q" the starts are 0 and 3, and 6 ends the loop.
      for (std::size_t at = 0; at < request.size(); at = request.find('\0', at) + 1) args.push_back(&request[at]);
      args.push_back(nullptr);
      Answer answer{};
      const auto start = Clock::now();
      const pid_t child = fork();
      if (child == 0) {
        if (FILE* sink = std::freopen("/dev/null", "w", stdout)) (void)sink;
        // execv does not search PATH, so the first argument must be a path, such as one from
        // FindProgram. If it fails, status 127 makes the answer not ok.
        execv(args[0], args.data());
        _exit(127);
      }
      int status = 0;
      struct rusage usage {};
      // wait4 reports the usage of this one child, so an earlier, larger program does not raise
      // the peak.
      if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        answer.seconds = Seconds(Clock::now() - start);
        answer.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // User plus system time: 1.7 s and 0.6 s give 1 whole second plus 1,300,000 microseconds,
        // 2.3 s.
        answer.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        answer.peakKiB = usage.ru_maxrss;
      }
      if (!WriteAll(out, &answer, sizeof answer)) return;
    }
  }

  static inline int toLauncher_ = -1, fromLauncher_ = -1;
};

}  // namespace

int BenchmarkMain(int argc, char** argv) {
  // Must come before anything that allocates page data, or the helper would inherit that memory
  // and pass it on to the peaks.
  Launcher::Start();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Runs a program to its end with its output to /dev/null: its figures and the size of `output`.
Run RunProgram(const std::vector<std::string>& argv, const std::string& output) {
  Run run = Launcher::Execute(argv);
  struct stat info {};
  if (run.ok && stat(output.c_str(), &info) == 0) run.outputBytes = static_cast<long long>(info.st_size);
  return run;
}

// Where a program is on PATH, or empty.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // An empty entry means the current folder, so "/usr/bin::/bin" also tries "./" plus the name.
  // The <= lets a trailing colon count as such an entry.
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = (end > at ? dirs.substr(at, end - at) : std::string(".")) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return std::string();
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Only builds the name and creates nothing; the process id keeps benchmarks running at the same
// time apart.
std::string ScratchFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/xl_" + name + "_" + std::to_string(getpid());
}

}  // namespace sidebyside
