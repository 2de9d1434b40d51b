// Where the driver spends an image page: a timer samples the call stack while a stage
// is being measured, and each sample goes to the first function on it, from the innermost out,
// whose name says which step of the image path it belongs to (conversion, screening, encoding,
// writing). Names come from the symbol table of the driver file and of the modules it loads.
#pragma once

#include <time.h>

#include <array>
#include <string>

namespace imagebench {

enum class Stage { Conversion, Screening, Encoding, Writing, Other, Count };

const char* StageName(Stage stage);

class StageSampler {
 public:
  // Samples every `intervalMicros` while between Begin and End.
  explicit StageSampler(long intervalMicros = 250);
  ~StageSampler();
  StageSampler(const StageSampler&) = delete;
  StageSampler& operator=(const StageSampler&) = delete;

  void Begin();
  void End();
  // Shares of the samples taken so far (0 .. 1), by stage; all 0 without samples.
  std::array<double, static_cast<int>(Stage::Count)> Shares();
  long Samples() const;

 private:
  timer_t timer_{};
  bool hasTimer_ = false;
};

}  // namespace imagebench
