// The PJL text formatter. It collects its bytes in a small local run and hands it to the stream
// in one call, so a line costs one append. PCL XL elements have their own typed writer
// (xl_emitter.h): nothing binary passes through here, so the line-end rewrite touches text only.
#include <cstdarg>
#include <cstring>

#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"

namespace {

class Run {
 public:
  explicit Run(PDEV* pdev) : pdev_(pdev) {}
  ~Run() { Flush(); }
  void Put(BYTE b) {
    if (n_ == sizeof(bytes_)) Flush();
    bytes_[n_++] = b;
  }
  void PutText(const char* text) {
    while (*text != 0) Put(static_cast<BYTE>(*text++));
  }
  // A format byte: LF becomes CR LF, CR is dropped.
  void PutFormatByte(char c) {
    if (c == '\r') return;
    if (c == '\n') Put('\r');
    Put(static_cast<BYTE>(c));
  }
  void Flush() {
    if (n_ != 0) XL_WriteData(pdev_, bytes_, n_);
    n_ = 0;
  }

 private:
  PDEV* pdev_;
  BYTE bytes_[128];
  DWORD n_ = 0;
};

struct FinishingKeyword {
  const char* text;
  BYTE kind;
  BYTE position;
  WORD code;
};

constexpr FinishingKeyword kFinishingKeywords[] = {
    {"STAPLE=GENERICON", 1, 255, 10},    {"STAPLE=ONEUPLEFT", 1, 1, 5},   {"STAPLE=ONEUPRIGHT", 1, 1, 7},
    {"STAPLE=ONELOWLEFT", 1, 1, 6},      {"STAPLE=ONELOWRIGHT", 1, 1, 8}, {"STAPLE=TWOUP", 1, 2, 3},
    {"STAPLE=TWOLOW", 1, 2, 4},          {"STAPLE=TWOLEFT", 1, 2, 1},     {"STAPLE=TWORIGHT", 1, 2, 2},
    {"STAPLE=SADDLESTITCH", 2, 255, 10}, {"ZFOLD=GENERICON", 4, 255, 11}, {"ZFOLD=TOP", 4, 255, 11},
    {"ZFOLD=BOTTOM", 4, 255, 11},        {"ZFOLD=RIGHT", 4, 255, 11},     {"ZFOLD=LEFT", 4, 255, 11},
    {"PUNCH=GENERICON", 3, 255, 10},     {"PUNCH=TOP", 3, 255, 3},        {"PUNCH=BOTTOM", 3, 255, 4},
    {"PUNCH=RIGHT", 3, 255, 2},          {"PUNCH=LEFT", 3, 255, 1},       {"TRIMMING=GENERICON", 5, 255, 10},
};

void RecordFinishing(PdlFinishingEntry* slot, const char* text) {
  if (slot == nullptr) return;
  for (const FinishingKeyword& k : kFinishingKeywords) {
    if (std::strcmp(k.text, text) == 0) {
      *slot = PdlFinishingEntry{k.kind, k.position, k.code};
      return;
    }
  }
}

void PutDecimal(Run& run, LONG value) {
  char text[12];
  PDL_FormatDecimal(value, text);
  run.PutText(text);
}

}  // namespace

BOOL XL_TextPrintf(PDEV* pdev, const char* format, ...) {
  PdlModuleState* state = PDL_State(pdev);
  PdlFinishingEntry* slot = nullptr;
  for (PdlFinishingEntry& entry : state->output.finishing) {
    if (entry.kind == 0) {
      slot = &entry;
      break;
    }
  }
  va_list args;
  va_start(args, format);
  Run run(pdev);
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') {
      run.PutFormatByte(*p);
      continue;
    }
    const char c = *++p;
    if (c == '%') {
      run.Put('%');
    } else if (c == 'd') {
      PutDecimal(run, static_cast<SHORT>(va_arg(args, int)));
    } else if (c == 'l') {
      if (*++p == 0) break;
      if (*p == 'd') PutDecimal(run, static_cast<LONG>(va_arg(args, long)));
    } else if (c == 's') {
      const char* text = va_arg(args, const char*);
      if (text == nullptr) continue;
      run.Flush();
      RecordFinishing(slot, text);
      XL_WriteString(pdev, text);
    } else {
      break;
    }
  }
  va_end(args);
  return TRUE;
}
