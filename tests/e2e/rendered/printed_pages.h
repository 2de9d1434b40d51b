// Jobs of the job-description language printed through the driver and rendered, for the
// rendered-page tests: one call from the job's text to its pages.
#pragma once

#include <string>
#include <vector>

#include "support/rendering/rendered_pages.h"
#include "tools/xlprint/print_settings.h"

namespace printed {

// The four main sample models: PJL-framed mono and colour, packet-framed mono and colour.
struct Model {
  const char* id;
  const char* dataFile;
  bool colour;
};
inline constexpr Model kMainModels[] = {
    {"2048", "KYQ2048.QMD", false}, {"2072", "KYQ2072.QMD", false}, {"2065", "KYQ2065.QMD", true}, {"2081", "KYQ2081.QMD", true}};

struct PrintOptions {
  std::vector<PrintSetting> settings;
  unsigned pageTransform = 0;
  bool skipRefused = false;
  std::vector<std::u16string> addins;  // add-in description files of the driver directory
};

// The job's bytes; empty with *error when the driver refused the job.
std::vector<unsigned char> Print(const Model& model, const std::string& jobText, const PrintOptions& options,
                                 std::string* error);

// Printed and rendered in gray at `resolution`; a print failure is the rendered job's error.
rendering::RenderedJob PrintAndRender(const Model& model, const std::string& jobText, const PrintOptions& options = {},
                                      int resolution = 50);

// Every page of the job shows the same as the same page of `reference`, cell by cell (8 x 8
// pixels within 4 levels at the resolution they were rendered at).
void ExpectSamePages(const rendering::RenderedJob& job, const rendering::RenderedJob& reference, const std::string& what);

// A landscape page as the interpreter renders it (turned onto the portrait sheet), turned back
// so that x runs along the long side: job coordinates then read as they were drawn.
rendering::Page LandscapeView(const rendering::Page& page);

}  // namespace printed
