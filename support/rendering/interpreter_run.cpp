// Runs the interpreter over a job in a private scratch folder and reads back its pages.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/rendering/rendered_pages.h"

namespace rendering {
namespace {

constexpr const char* kErrorMark = "PCL XL error";
constexpr size_t kReportLimit = 2000;  // of the interpreter's output quoted in a failure

// The environment wins even when its value is empty; RendererMissing then reports the empty path.
std::string RendererPath() {
  if (const char* over = std::getenv("XL_RENDERER")) return over;
  return XL_RENDERER_PATH;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so callers treat
// both alike.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PNM page (P5 gray or P6 RGB, 8 bits a sample).
bool ReadPnm(const std::string& bytes, Page* page, std::string* why) {
  size_t pos = 0;
  // Skips blanks and # comments, then takes everything up to the next blank and leaves pos on that
  // blank. At the end of the bytes it returns an empty string, which atoi turns into 0 and the
  // size check below refuses.
  auto token = [&]() -> std::string {
    for (;;) {
      while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
      if (pos < bytes.size() && bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    const size_t from = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(from, pos - from);
  };
  const std::string magic = token();
  if (magic != "P5" && magic != "P6") {
    *why = "not a binary PNM page (" + magic + ")";
    return false;
  }
  page->channels = magic == "P5" ? 1 : 3;
  page->width = std::atoi(token().c_str());
  page->height = std::atoi(token().c_str());
  const int maxval = std::atoi(token().c_str());
  // Exactly one byte is skipped, because the first pixel may itself have the value of a blank or
  // of #.
  ++pos;  // the one blank after the header
  // A P6 page of 850 by 1100 needs 850 * 1100 * 3 = 2805000 bytes; bytes after them are ignored.
  const size_t size = static_cast<size_t>(page->width) * page->height * page->channels;
  if (page->width <= 0 || page->height <= 0 || maxval != 255 || pos + size > bytes.size()) {
    *why = "a PNM page of unexpected size or depth";
    return false;
  }
  page->pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos + size));
  return true;
}

// Runs the interpreter with `args`, its standard output and error into `log`; the exit status or
// -1 with `why` set.
int Run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& log,
        std::string* why) {
  // The pointers borrow the strings of program and args. The array is built before the fork, so
  // the child has nothing to allocate before execv.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    *why = std::string("fork: ") + std::strerror(errno);
    return -1;
  }
  if (child == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDONLY);
    // _exit leaves without running the test process's exit handlers or flushing its copied output
    // buffers a second time.
    if (fd < 0 || null < 0) _exit(127);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. The parent sees an ordinary exit status of 127, not -1.
    _exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait while the child still runs, so EINTR only means waiting again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      *why = std::string("waitpid: ") + std::strerror(errno);
      return -1;
    }
  }
  // WEXITSTATUS has a meaning only after a normal exit, so an end by signal is reported
  // separately.
  if (!WIFEXITED(status)) {
    *why = "the interpreter was ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
  }
  return WEXITSTATUS(status);
}

// Owns a private folder for one run and removes it with its contents when it goes out of scope. An
// empty path means the folder could not be made.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "xl-rendered-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable string.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchFolder() {
    // With an error code remove_all reports failure there instead of throwing a filesystem error
    // out of the destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

std::optional<std::string> RendererMissing() {
  const std::string path = RendererPath();
  if (path.empty()) return std::string("XL_RENDERER is set empty");
  if (access(path.c_str(), X_OK) != 0) return path + ": " + std::strerror(errno);
  return std::nullopt;
}

// Only the exact text true counts; CI=1 does not.
bool InContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Works in steps that each end the run with out.error set: find the interpreter, convert the job,
// write it to the scratch folder, run, read the log, then read the pages.
RenderedJob Render(std::span<const uint8_t> job, const RenderOptions& options) {
  RenderedJob out;
  if (const auto missing = RendererMissing()) {
    out.error = "the page interpreter is missing: " + *missing;
    return out;
  }
  std::string why;
  const std::vector<uint8_t> bytes = PrinterBytes(job, &why);
  // PrinterBytes returns nothing both for a failure and for an empty job; why tells them apart.
  if (bytes.empty()) {
    out.error = why.empty() ? "an empty job" : why;
    return out;
  }
  // Must live until the last page is read, since the input, log and pages all lie in it.
  ScratchFolder scratch;
  if (scratch.path.empty()) {
    out.error = std::string("no scratch folder: ") + std::strerror(errno);
    return out;
  }
  const std::filesystem::path input = scratch.path / "job.pxl";
  {
    // The inner block closes the file before the interpreter opens it.
    std::ofstream file(input, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
      out.error = "cannot write " + input.string();
      return out;
    }
  }
  const std::filesystem::path log = scratch.path / "interpreter.log";
  const int status = Run(RendererPath(),
                         {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", options.colour ? "-sDEVICE=ppmraw" : "-sDEVICE=pgmraw",
                          "-r" + std::to_string(options.resolution), "-o", (scratch.path / "page-%04d.pnm").string(),
                          input.string()},
                         log, &why);
  const std::string report = ReadWhole(log);
  const size_t mark = report.find(kErrorMark);
  // The log is searched before the status is looked at, so a reported error fails the job even
  // when the interpreter exits 0.
  if (mark != std::string::npos) {
    out.error = report.substr(mark, kReportLimit);
    return out;
  }
  if (status != 0) {
    // A negative status comes from Run itself, which has then set why.
    out.error = status < 0 ? why : "the interpreter exited " + std::to_string(status) + ": " + report.substr(0, kReportLimit);
    return out;
  }
  for (int n = 1;; ++n) {
    char name[32];
    // Must match the output pattern given to Run. Pages count from 1, and the first number without
    // a file ends the loop.
    std::snprintf(name, sizeof name, "page-%04d.pnm", n);
    const std::filesystem::path file = scratch.path / name;
    if (!std::filesystem::exists(file)) break;
    Page page;
    page.resolution = options.resolution;
    if (!ReadPnm(ReadWhole(file), &page, &why)) {
      // Pages read earlier stay in out.pages, so callers must test ok() and not just the page
      // count.
      out.error = std::string(name) + ": " + why;
      return out;
    }
    out.pages.push_back(std::move(page));
  }
  return out;
}

RenderedJob RenderFile(const std::string& path, const RenderOptions& options) {
  const std::string bytes = ReadWhole(path);
  if (bytes.empty()) {
    RenderedJob out;
    out.error = path + ": empty or unreadable";
    return out;
  }
  return Render(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), options);
}

}  // namespace rendering
