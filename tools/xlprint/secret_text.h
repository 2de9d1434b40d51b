// Secrets (the secure-print PIN) are kept only in objects that overwrite them when they go:
// every copy made of such an object is wiped by its own destructor.
#pragma once

#include <string.h>

#include <string>

// Overwrites the text's bytes in place, even when nothing reads them afterwards.
inline void WipeText(std::string* text) {
  if (!text->empty()) explicit_bzero(text->data(), text->size());
}
inline void WipeBytes(void* bytes, std::size_t size) {
  if (size != 0) explicit_bzero(bytes, size);
}
