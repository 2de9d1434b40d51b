// Run-length and delta-row scan-line encoders.
#include "pdl/pclxl/xl_raster_compress.h"

#include <bit>
#include <cstring>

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

// The word-at-a-time scans find the first byte of a word in its lowest bits.
static_assert(std::endian::native == std::endian::little);

// Eight bytes as one word: byte k of the row is bits 8k..8k+7.
inline unsigned long long LoadWord(const BYTE* p) {
  unsigned long long v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr unsigned long long kLowBits = 0x0101010101010101ull;
constexpr unsigned long long kHighBits = 0x8080808080808080ull;

// The high bit of each zero byte of v; bits above the lowest zero byte may be set for nonzero
// bytes too, so only the lowest set bit is exact.
inline unsigned long long ZeroBytes(unsigned long long v) { return (v - kLowBits) & ~v & kHighBits; }

inline DWORD LowestByte(unsigned long long flags) { return static_cast<DWORD>(std::countr_zero(flags)) / 8; }

// Where row and seed first differ at or after i (n when they do not).
inline DWORD NextDifference(const BYTE* row, const BYTE* seed, DWORD i, DWORD n) {
  for (; i + 8 <= n; i += 8) {
    const unsigned long long x = LoadWord(row + i) ^ LoadWord(seed + i);
    if (x != 0) return i + LowestByte(x);
  }
  for (; i < n; ++i)
    if (row[i] != seed[i]) return i;
  return n;
}

// How many bytes from i (where row and seed differ) differ in a row, at most 8.
inline DWORD DifferingRun(const BYTE* row, const BYTE* seed, DWORD i, DWORD n) {
  if (i + 8 <= n) {
    const unsigned long long same = ZeroBytes(LoadWord(row + i) ^ LoadWord(seed + i));
    return same == 0 ? 8 : LowestByte(same);
  }
  DWORD k = 1;
  while (k < 8 && i + k < n && row[i + k] != seed[i + k]) ++k;
  return k;
}

// One command: count replacement bytes (1..8) at `start`, `offset` unchanged bytes after the
// previous command.
inline BYTE* WriteDeltaCommand(const BYTE* row, DWORD start, DWORD count, DWORD offset, BYTE* out) {
  if (offset < 31) {
    *out++ = static_cast<BYTE>(((count - 1) << 5) | offset);
  } else {
    *out++ = static_cast<BYTE>(((count - 1) << 5) | 31);
    DWORD rest = offset - 31;
    for (; rest >= 255; rest -= 255) *out++ = 255;
    *out++ = static_cast<BYTE>(rest);
  }
  // A fixed-size move for the common full command; the caller's room covers it (see above).
  if (count == 8) {
    std::memcpy(out, row + start, 8);
  } else {
    std::memcpy(out, row + start, count);
  }
  return out + count;
}

// How many bytes from i on equal row[i], up to m; long runs (blank paper) are measured a word at
// a time.
inline DWORD RunLength(const BYTE* row, DWORD i, DWORD m) {
  const BYTE b = row[i];
  DWORD j = i + 1;
  if (j + 8 <= m && row[j] == b) {
    const unsigned long long pattern = kLowBits * b;
    for (; j + 8 <= m; j += 8) {
      const unsigned long long x = LoadWord(row + j) ^ pattern;
      if (x != 0) return j + LowestByte(x) - i;
    }
  }
  while (j < m && row[j] == b) ++j;
  return j - i;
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
    const DWORD r = RunLength(row, i, m);
    w.Run(b, r);
    i += r;
  }
  return w.size;
}

DWORD DeltaRow_EncodeRow(const BYTE* row, DWORD n, const BYTE* seed, BYTE* out) {
  // Unchanged stretches are skipped a word at a time; a changed stretch is cut into commands of
  // eight bytes, and a shorter command ends where an unchanged byte follows.
  BYTE* const begin = out;
  DWORD lastEnd = 0;
  for (DWORD i = NextDifference(row, seed, 0, n); i < n;) {
    const DWORD count = DifferingRun(row, seed, i, n);
    out = WriteDeltaCommand(row, i, count, i - lastEnd, out);
    lastEnd = i + count;
    // In a changed stretch the next command most often starts right behind this one.
    const bool goesOn = count == 8 && lastEnd < n && row[lastEnd] != seed[lastEnd];
    i = goesOn ? lastEnd : NextDifference(row, seed, lastEnd, n);
  }
  return static_cast<DWORD>(out - begin);
}
