// The one-pass reader of the job image files most jobs carry: 8-bit RGB PNG files, not
// interlaced, with no chunk that would change their pixels. It inflates with a faster inflater
// than the general reader's and unfilters each row straight into the engine's bitmap. Any file
// it does not take whole (another kind, a chunk it does not know, a damaged or odd byte
// anywhere) it leaves to the general reader, which then decides: so it decodes the pixels that
// reader decodes and refuses nothing itself.
#pragma once

#include <cstdio>
#include <string>

#include "plat/engine.h"

// The image as a 24-bit top-down bitmap, or null when the file is not one this reader takes
// whole; `maxSide` and `maxPixels` are the limits of the general reader.
HBITMAP ReadRgbPng(const std::string& file, unsigned long maxSide, unsigned long long maxPixels, SIZEL* size);
// The same from an open file, read from where it stands.
HBITMAP ReadRgbPngFrom(FILE* file, unsigned long maxSide, unsigned long long maxPixels, SIZEL* size);
