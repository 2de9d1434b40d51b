// Images of a job: PNG files read into 24-bit top-down engine bitmaps, and the generated images
// the built-in sample uses ("builtin:gradient").
#pragma once

#include <string>

#include "plat/engine.h"

// A 24-bit engine bitmap of the image, or null with *error set. The caller deletes it with
// EngDeleteSurface.
HBITMAP LoadJobImage(const std::string& file, SIZEL* size, std::string* error);
