/*
 * Records the call stack from a SIGPROF handler and later turns the samples into shares of time
 * for each image step. The constructor allocates the buffer and starts a timer that ticks until
 * destruction; Begin and End only flip the flag that lets the handler record. Shares does the slow
 * work afterwards: it lists the loaded files, reads their symbols through nm and classifies each
 * stack. Buffer, count and flag are globals because a signal handler is given no object, so only
 * one sampler may exist at a time.
 */
#include "bench/tools/xlprint/image_pages/stage_sampler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace imagebench {

namespace {

// The handler and the signal return take two of these, which leaves up to 22 frames of sampled
// code; a function further out is not seen.
constexpr int kFrames = 24;
// 65536 samples, about 16.4 seconds of sampling at the default 250 microseconds; ticks after that
// are dropped.
constexpr long kMaxSamples = 1 << 16;

struct Sample {
  int depth;
  void* frames[kFrames];
};

std::vector<Sample>* g_samples = nullptr;
std::atomic<long> g_taken{0};
std::atomic<bool> g_on{false};

// The count goes up only after the sample is filled, so a half-written entry is not counted. The
// buffer exists beforehand because the tick may interrupt an allocation in progress.
void OnTick(int) {
  if (!g_on.load(std::memory_order_relaxed) || g_samples == nullptr) return;
  const long at = g_taken.load(std::memory_order_relaxed);
  if (at >= kMaxSamples) return;
  Sample& s = (*g_samples)[static_cast<std::size_t>(at)];
  s.depth = backtrace(s.frames, kFrames);
  g_taken.store(at + 1, std::memory_order_relaxed);
}

// Function symbols of one loaded file, by address.
struct Symbols {
  std::map<unsigned long, std::pair<unsigned long, std::string>> byStart;  // start -> (end, name)
  // upper_bound gives the first function starting after the address, so the candidate is the one
  // before it. Ends are exclusive: for a function at 0x1200 of 0x40 bytes, 0x123f is found and
  // 0x1240 is not, unless another function starts there.
  const std::string* Find(unsigned long address) const {
    auto it = byStart.upper_bound(address);
    if (it == byStart.begin()) return nullptr;
    --it;
    return address < it->second.first ? &it->second.second : nullptr;
  }
};

struct LoadedFile {
  unsigned long base;
  unsigned long low, high;  // mapped range
  std::string path;
};

// Returning 0 keeps dl_iterate_phdr going to the next file. The main program is listed with an
// empty name, so it is left out and its frames stay unnamed.
int CollectFile(dl_phdr_info* info, size_t, void* data) {
  auto* files = static_cast<std::vector<LoadedFile>*>(data);
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == 0) return 0;
  unsigned long low = ~0ul, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    low = std::min<unsigned long>(low, info->dlpi_addr + ph.p_vaddr);
    high = std::max<unsigned long>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
  }
  files->push_back({info->dlpi_addr, low, high, info->dlpi_name});
  return 0;
}

// The names of a file's functions from its symbol table (nm reads .symtab, which a stripped
// file lacks: its samples then count as other work).
Symbols ReadSymbols(const LoadedFile& file) {
  Symbols symbols;
  const std::string command = "nm --defined-only --print-size --demangle '" + file.path + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(line, &end, 16);
    if (end == line || *end != ' ') continue;
    char* sizeEnd = nullptr;
    const unsigned long size = std::strtoul(end + 1, &sizeEnd, 16);
    // A usable nm line reads value, size, type letter, name. The letter is t or T for code; the
    // name begins three characters on, past a space, the letter and another space.
    if (sizeEnd == end + 1 || *sizeEnd != ' ' || (sizeEnd[1] != 't' && sizeEnd[1] != 'T') || size == 0) continue;
    std::string name(sizeEnd + 3);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    // Symbol values are relative to the load base, so adding it makes them comparable with stack
    // addresses. When two names share a start, the one read last stays.
    symbols.byStart[file.base + value] = {file.base + value + size, name};
  }
  return symbols;
}

bool Contains(const std::string& name, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (name.find(w) != std::string::npos) return true;
  return false;
}

// The step a function belongs to, or Count when its name does not say.
Stage StageOf(const std::string& name) {
  if (Contains(name, {"RLE_EncodeRow", "DeltaRow_EncodeRow", "PDL_AddImageRows", "PDL_InvertRow"}))
    return Stage::Encoding;
  if (Contains(name, {"XL_WriteImageBlock", "XlEmitter", "XL_Output", "XlOutput", "WritePrinter", "Spooler",
                      "DDI_Write", "SVC_Write", "OutputBuffer", "Flush"}))
    return Stage::Writing;
  // Tested before conversion because the words overlap: "GRY_Halftone" also contains "GRY_" and
  // would otherwise be counted there.
  if (Contains(name, {"GRY_Halftone", "HalftoneRow", "DitherRow", "ThresholdRow", "DiffuseRow", "PackAbove", "HT_",
                      "Diffus", "Screen", "Dither"}))
    return Stage::Screening;
  if (Contains(name, {"CM_", "ICC_", "ICM_", "PIPE_", "TNL_", "Tone", "PDL_Map", "PDL_ImageRow", "PDL_DeviceColour",
                      "PDL_GrayRow", "PDL_ConvertRowByRuns", "PDL_RowRuns", "PDL_ExpandRuns", "GRY_", "Triples",
                      "ConvertRow", "ConvertSourceRow", "ConvertThroughMemo", "cms", "Cube", "Gray"}))
    return Stage::Conversion;
  return Stage::Count;
}

}  // namespace

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::Conversion: return "conversion";
    case Stage::Screening: return "screening";
    case Stage::Encoding: return "encoding";
    case Stage::Writing: return "writing";
    default: return "other";
  }
}

StageSampler::StageSampler(long intervalMicros) {
  g_samples = new std::vector<Sample>(kMaxSamples);
  g_taken = 0;
  void* warm[2];
  backtrace(warm, 2);  // loads the unwinder before the first signal needs it
  struct sigaction action {};
  action.sa_handler = OnTick;
  // Lets system calls that a tick interrupts, such as a write, resume where the system allows it
  // instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPROF, &action, nullptr);
  // Processor-time timers tick with the scheduler (a few milliseconds), too coarse for a page
  // that takes tens of them: the samples are taken on the steady clock, so a stage's share is of
  // the time the process spent in it, preemption included.
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGPROF;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0) {
    itimerspec every{};
    // tv_nsec must stay below one billion, so the interval must be under 1,000,000 microseconds;
    // the default 250 becomes 250,000 ns.
    every.it_interval.tv_nsec = intervalMicros * 1000;
    every.it_value.tv_nsec = intervalMicros * 1000;
    timer_settime(timer_, 0, &every, nullptr);
    hasTimer_ = true;
  }
}

// The timer goes first and the signal is ignored before the buffer is freed, so no late tick
// writes into freed memory. Restoring the default action instead would let a late SIGPROF end the
// process.
StageSampler::~StageSampler() {
  if (hasTimer_) timer_delete(timer_);
  signal(SIGPROF, SIG_IGN);
  g_on = false;
  delete g_samples;
  g_samples = nullptr;
}

void StageSampler::Begin() { g_on = true; }
void StageSampler::End() { g_on = false; }
long StageSampler::Samples() const { return g_taken.load(); }

// Call it while the sampled libraries are still loaded, since addresses are matched against the
// files mapped now. Samples add up over all Begin and End pairs since construction, and each lands
// in exactly one stage, so the shares sum to 1: 200 screening samples of 800 give 0.25.
std::array<double, static_cast<int>(Stage::Count)> StageSampler::Shares() {
  std::array<double, static_cast<int>(Stage::Count)> shares{};
  const long taken = g_taken.load();
  if (taken == 0) return shares;
  std::vector<LoadedFile> files;
  dl_iterate_phdr(CollectFile, &files);
  std::vector<Symbols> symbols;
  for (const LoadedFile& f : files) symbols.push_back(ReadSymbols(f));
  auto nameOf = [&](void* frame) -> const std::string* {
    const auto address = reinterpret_cast<unsigned long>(frame);
    for (std::size_t i = 0; i < files.size(); ++i)
      if (address >= files[i].low && address < files[i].high) return symbols[i].Find(address);
    return nullptr;
  };
  std::array<long, static_cast<int>(Stage::Count)> counts{};
  for (long k = 0; k < taken; ++k) {
    const Sample& s = (*g_samples)[static_cast<std::size_t>(k)];
    Stage stage = Stage::Other;
    // Frame 0 is the signal handler, frame 1 the kernel's return into it: the sampled code
    // starts after them.
    for (int f = 2; f < s.depth; ++f) {
      const std::string* name = nameOf(s.frames[f]);
      // Unnamed or unclassified frames pass the sample outwards, so a library helper is charged to
      // the step that called it.
      if (name == nullptr) continue;
      const Stage found = StageOf(*name);
      if (found != Stage::Count) {
        stage = found;
        break;
      }
    }
    ++counts[static_cast<int>(stage)];
  }
  for (int i = 0; i < static_cast<int>(Stage::Count); ++i) shares[i] = static_cast<double>(counts[i]) / static_cast<double>(taken);
  return shares;
}

}  // namespace imagebench
