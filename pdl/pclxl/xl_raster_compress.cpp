// Run-length and delta-row scan-line encoders.
#include "pdl/pclxl/xl_raster_compress.h"

namespace {

enum class RleState { Start, Literal, AfterRepeat, RepeatAfterLiteral };

constexpr BYTE kRleLiteralFull = 127;   // control of a literal of 128 bytes
constexpr DWORD kRleLongestRepeat = 128;

struct RleWriter {
  BYTE* out;
  DWORD size = 0;
  RleState state = RleState::Start;
  DWORD literal = 0;      // position of the open literal's control byte
  DWORD repeat = 0;       // position of the last repeat's control byte

  void OpenLiteral(BYTE b) {
    literal = size;
    out[size++] = 0;
    out[size++] = b;
    state = RleState::Literal;
  }
  void WriteRepeat(DWORD r, BYTE b) {
    repeat = size;
    out[size++] = static_cast<BYTE>(257 - r);
    out[size++] = b;
  }

  // One run of r copies of b.
  void Run(BYTE b, DWORD r) {
    for (;;) {
      switch (state) {
        case RleState::Start:
        case RleState::AfterRepeat:
          if (r == 1) {
            OpenLiteral(b);
            return;
          }
          state = RleState::AfterRepeat;
          break;
        case RleState::Literal:
          if (r == 1) {
            out[size++] = b;
            if (++out[literal] == kRleLiteralFull) state = RleState::Start;
            return;
          }
          state = RleState::RepeatAfterLiteral;
          break;
        case RleState::RepeatAfterLiteral:
          if (r == 1 && out[repeat] == 0xFF && out[literal] <= kRleLiteralFull - 2) {
            // A two-byte repeat right behind the literal costs as much inside it.
            out[literal] = static_cast<BYTE>(out[literal] + 2);
            out[repeat] = out[repeat + 1];
            state = out[literal] == kRleLiteralFull ? RleState::Start : RleState::Literal;
          } else {
            state = RleState::AfterRepeat;
          }
          continue;
      }
      // A repeat in the state just chosen.
      if (r > kRleLongestRepeat) {
        WriteRepeat(kRleLongestRepeat, b);
        r -= kRleLongestRepeat;
        continue;
      }
      WriteRepeat(r, b);
      return;
    }
  }
};

void WriteDeltaCommand(const BYTE* row, DWORD start, DWORD count, DWORD offset, BYTE* out, DWORD& size) {
  const DWORD small = offset < 31 ? offset : 31;
  out[size++] = static_cast<BYTE>(((count - 1) << 5) | small);
  if (offset >= 31) {
    DWORD rest = offset - 31;
    for (; rest >= 255; rest -= 255) out[size++] = 255;
    out[size++] = static_cast<BYTE>(rest);
  }
  for (DWORD k = 0; k < count; ++k) out[size++] = row[start + k];
}

}  // namespace

DWORD RLE_EncodeRow(const BYTE* row, DWORD n, DWORD m, BYTE* out) {
  if (n < 1) return 0;
  if (m > n) m = n;
  RleWriter w{out};
  DWORD i = 0;
  while (i < n) {
    if (i >= m) {  // padding zeros never form a run
      w.Run(0, 1);
      ++i;
      continue;
    }
    const BYTE b = row[i];
    DWORD r = 1;
    while (i + r < m && row[i + r] == b) ++r;
    w.Run(b, r);
    i += r;
  }
  return w.size;
}

DWORD DeltaRow_EncodeRow(const BYTE* row, DWORD n, const BYTE* seed, BYTE* out) {
  DWORD size = 0;
  DWORD lastEnd = 0;
  DWORD runStart = 0;
  DWORD runLength = 0;
  for (DWORD i = 0; i < n; ++i) {
    if (row[i] != seed[i]) {
      if (runLength == 0) runStart = i;
      if (++runLength == 8) {
        WriteDeltaCommand(row, runStart, 8, runStart - lastEnd, out, size);
        lastEnd = i + 1;
        runLength = 0;
      }
    } else if (runLength > 0) {
      WriteDeltaCommand(row, runStart, runLength, runStart - lastEnd, out, size);
      lastEnd = i;
      runLength = 0;
    }
  }
  if (runLength > 0) WriteDeltaCommand(row, runStart, runLength, runStart - lastEnd, out, size);
  return size;
}
