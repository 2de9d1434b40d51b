// The device's gray and halftone object (interface 4) for the PDL module's tests, made without
// the core: the colour layer's gray rows behind the PDL module's view of the object's table, for
// the model name and engine level the test names and the halftone mode the device's devmode
// property Resolution holds. While it lives the device's interface query answers interface 4 with
// a new such object; every other interface goes to the query it replaced.
#pragma once

#include <string>

#include "plat/basetypes.h"

struct PDEV;

namespace pdltest {

class GrayHalftoneDouble {
 public:
  // The fake device has no model-name service and no private devmode: no model, level 0.
  explicit GrayHalftoneDouble(PDEV* pdev, std::string modelName = "", WORD engineLevel = 0);
  ~GrayHalftoneDouble();
  GrayHalftoneDouble(const GrayHalftoneDouble&) = delete;
  GrayHalftoneDouble& operator=(const GrayHalftoneDouble&) = delete;

  const std::string modelName;
  const WORD engineLevel;

 private:
  PDEV* pdev_;
  BOOL (*previous_)(PDEV*, ULONG, PVOID*);
};

}  // namespace pdltest
