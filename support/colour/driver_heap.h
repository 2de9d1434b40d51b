// The process-wide driver heap the colour engines allocate from, as the library entry makes it
// first when the driver loads. Colour tests run without the core, so they make it themselves.
#pragma once

namespace colourtest {

void EnsureDriverHeap();

}  // namespace colourtest
