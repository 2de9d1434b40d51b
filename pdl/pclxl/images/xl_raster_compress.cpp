// Run-length and delta-row scan-line encoders.
#include "pdl/pclxl/images/xl_raster_compress.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum class RleState { Start, Literal, AfterRepeat, RepeatAfterLiteral };

constexpr BYTE kRleLiteralFull = 127;  // control of a literal of 128 bytes
constexpr DWORD kRleLongestRepeat = 128;

struct RleWriter {
  BYTE* out;
  DWORD size = 0;
  RleState state = RleState::Start;
  DWORD literal = 0;  // position of the open literal's control byte
  DWORD repeat = 0;   // position of the last repeat's control byte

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

// How many bytes from i (where row and seed differ) differ in a row, at most 8, near the row's end.
inline DWORD DifferingRun(const BYTE* row, const BYTE* seed, DWORD i, DWORD n) {
  DWORD k = 1;
  while (k < 8 && i + k < n && row[i + k] != seed[i + k]) ++k;
  return k;
}

constexpr DWORD kWindow = 64;
constexpr BYTE kDeltaWholeCommand = 0xE0;  // eight replacement bytes right after the last command

// Bit k set where row[k] equals seed[k], for k below 64.
inline unsigned long long EqualBytes(const BYTE* row, const BYTE* seed) {
  unsigned long long mask = 0;
#if defined(__SSE2__)
  for (int k = 0; k < 4; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + 16 * k));
    mask |= static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << (16 * k);
  }
#else
  for (DWORD k = 0; k < kWindow; ++k) mask |= static_cast<unsigned long long>(row[k] == seed[k]) << k;
#endif
  return mask;
}

// The command byte and offset bytes of a command of `count` replacement bytes (1..8), `offset`
// unchanged bytes after the previous command.
inline BYTE* WriteDeltaCommandHead(DWORD count, DWORD offset, BYTE* out) {
  if (offset < 31) {
    *out++ = static_cast<BYTE>(((count - 1) << 5) | offset);
    return out;
  }
  *out++ = static_cast<BYTE>(((count - 1) << 5) | 31);
  DWORD rest = offset - 31;
  for (; rest >= 255; rest -= 255) *out++ = 255;
  *out++ = static_cast<BYTE>(rest);
  return out;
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
  BYTE* const begin = out;
  DWORD lastEnd = 0;
  // Windows of 64 bytes: the equal bytes as a bit mask, the runs of changed bytes read off it.
  // A run's commands are its whole eights, then the rest; a command can start up to 56 bytes in,
  // so that it lies inside the window, and a run still open at the window's end goes on in the
  // next window, which starts where its next command does. The first command of a run, which
  // starts at most 56 bytes in, has its replacement bytes moved as a whole word: the bytes past a
  // shorter command are written over by what follows, and fit the output area, since a row whose
  // word all differs would take them.
  DWORD base = 0;
  while (base + kWindow <= n) {
    const unsigned long long equal = EqualBytes(row + base, seed + base);
    DWORD p = 0;
    for (;;) {
      const unsigned long long changed = ~equal >> p;
      if (changed == 0) {
        p = kWindow;
        break;
      }
      p += static_cast<DWORD>(std::countr_zero(changed));
      if (p > kWindow - 8) break;
      const unsigned long long rest = equal >> p;
      const bool open = rest == 0;
      const DWORD run = open ? kWindow - p : static_cast<DWORD>(std::countr_zero(rest));
      const DWORD whole = run / 8, part = open ? 0 : run % 8;
      const BYTE* from = row + base + p;
      out = WriteDeltaCommandHead(whole > 0 ? 8 : part, base + p - lastEnd, out);
      std::memcpy(out, from, 8);
      out += whole > 0 ? 8 : part;
      for (DWORD k = 1; k < whole; ++k) {
        *out++ = kDeltaWholeCommand;
        std::memcpy(out, from + 8 * k, 8);
        out += 8;
      }
      if (whole > 0 && part > 0) {
        // This command may end near the window's end, and the window at the row's end.
        *out++ = static_cast<BYTE>((part - 1) << 5);
        std::memcpy(out, from + 8 * whole, part);
        out += part;
      }
      p += open ? 8 * whole : run;
      lastEnd = base + p;
      if (open) break;
    }
    base += p;
  }
  // The last bytes: a word at a time while a word is ahead, then byte by byte.
  DWORD i = NextDifference(row, seed, base, n);
  while (i + 8 <= n) {
    const unsigned long long same = ZeroBytes(LoadWord(row + i) ^ LoadWord(seed + i));
    const DWORD count = same == 0 ? 8 : LowestByte(same);
    out = WriteDeltaCommandHead(count, i - lastEnd, out);
    std::memcpy(out, row + i, 8);
    out += count;
    lastEnd = i + count;
    i = NextDifference(row, seed, lastEnd, n);
  }
  while (i < n) {
    const DWORD count = DifferingRun(row, seed, i, n);
    out = WriteDeltaCommandHead(count, i - lastEnd, out);
    std::memcpy(out, row + i, count);
    out += count;
    lastEnd = i + count;
    i = NextDifference(row, seed, lastEnd, n);
  }
  return static_cast<DWORD>(out - begin);
}
