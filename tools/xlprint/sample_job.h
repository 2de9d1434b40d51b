// The built-in sample job printed when no job file is given.
#pragma once

#include <string>

// Two pages in the job format: resident and TrueType text, every pen and brush kind, a colour
// image (written next to the output as a temporary PNG file by the host before parsing).
const std::string& SampleJobText();
