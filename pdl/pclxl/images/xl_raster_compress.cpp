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

  // k runs of one byte each, the bytes from `from`: the first as any run (it may take a pair into
  // the literal before it), the rest straight into literals as far as each has room.
  void Singles(const BYTE* from, DWORD k) {
    Run(*from++, 1);
    for (--k; k > 0;) {
      if (state != RleState::Literal) {
        OpenLiteral(*from++);
        --k;
        continue;
      }
      const DWORD room = kRleLiteralFull - out[literal];
      const DWORD take = k < room ? k : room;
      if (take <= 8) {  // most literals of a screened page: a call would cost more than the copy
        for (DWORD t = 0; t < take; ++t) out[size + t] = from[t];
      } else {
        std::memcpy(out + size, from, take);
      }
      size += take;
      from += take;
      k -= take;
      out[literal] = static_cast<BYTE>(out[literal] + take);
      if (out[literal] == kRleLiteralFull) state = RleState::Start;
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

constexpr size_t kWindow = 64;
constexpr unsigned long long kCountStop = 1ull << 8;  // ends a count at eight bytes
constexpr BYTE kDeltaWholeCommand = 0xE0;             // eight replacement bytes right after the last command
constexpr unsigned kDeltaCountShift = 5;              // a command byte: count - 1 above the offset
constexpr size_t kDeltaOffsetEscape = 31;             // an offset this long goes on in offset bytes
constexpr size_t kDeltaMostBytes = 8;                 // replacement bytes of one command
constexpr unsigned kWholeCommands = 7;                // commands a window that differs throughout writes at once
constexpr size_t kLane = 16;                          // bytes one comparison covers
constexpr DWORD kPairsInWord = 8;                     // byte pairs one word of pair tests covers

#if defined(__SSE2__)
// Bit k set where row[k] equals seed[k], for k below 16.
inline unsigned long long EqualBytes16(const BYTE* row, const BYTE* seed) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}
#endif

// Bit k set where row[k] differs from seed[k], for k below 64.
inline unsigned long long DifferingBytes(const BYTE* row, const BYTE* seed) {
#if defined(__SSE2__)
  return ~(EqualBytes16(row, seed) | EqualBytes16(row + kLane, seed + kLane) << kLane |
           EqualBytes16(row + 2 * kLane, seed + 2 * kLane) << (2 * kLane) |
           EqualBytes16(row + 3 * kLane, seed + 3 * kLane) << (3 * kLane));
#else
  unsigned long long differ = 0;
  for (size_t k = 0; k < kWindow; ++k) differ |= static_cast<unsigned long long>(row[k] != seed[k]) << k;
  return differ;
#endif
}

// The same for the last bytes of rows of n bytes, from `at`, fewer than 64; the rest is unchanged.
[[gnu::noinline]] unsigned long long DifferingLastBytes(const BYTE* row, const BYTE* seed, size_t at, size_t n) {
  if (at >= n) return 0;
  BYTE lastRow[kWindow] = {}, lastSeed[kWindow] = {};
  std::memcpy(lastRow, row + at, n - at);
  std::memcpy(lastSeed, seed + at, n - at);
  return DifferingBytes(lastRow, lastSeed);
}

// The differing bytes of the window at `at` of rows of n bytes.
inline unsigned long long DifferingBytesAt(const BYTE* row, const BYTE* seed, size_t at, size_t n) {
  if (at < n && n - at >= kWindow) [[likely]]
    return DifferingBytes(row + at, seed + at);
  return DifferingLastBytes(row, seed, at, n);
}

// Bit k set where the bytes k..k+7 of `differ` all differ.
inline unsigned long long EightDiffer(unsigned long long differ) {
  unsigned long long full = differ & (differ >> 1);
  full &= full >> 2;
  return full & (full >> 4);
}

// Where the commands of a window start: every run's first byte (the window's first byte only
// when the byte before it is unchanged), the command `carried` into the window by a run of the
// window before, and, inside a run, every eighth byte after a start whose eight bytes and the
// next all differ. The eighth bytes are found for all runs at once, in jumps of 8, 16 and 32.
inline unsigned long long CommandStarts(unsigned long long differ, unsigned long long openBefore,
                                        unsigned long long carried) {
  unsigned long long starts = (differ & ~((differ << 1) | openBefore)) | carried;
  unsigned long long full = EightDiffer(differ) & (differ >> 8);
  starts |= (starts & full) << 8;
  full &= full >> 8;
  starts |= (starts & full) << 16;
  full &= full >> 16;
  starts |= (starts & full) << 32;
  return starts;
}

// The command that a full command starting in the last eight bytes of a window carries into the
// next window, at its bit there.
inline unsigned long long CarriedStart(unsigned long long starts, unsigned long long differ, unsigned long long next) {
  const unsigned long long across = (differ >> (kWindow - 8)) | (next << 8);
  return (starts >> (kWindow - 8)) & EightDiffer(across) & (across >> 8) & 0xFF;
}

// The command byte and offset bytes of a command of `count` replacement bytes (1..8), `offset`
// unchanged bytes after the previous command.
inline BYTE* WriteDeltaCommandHead(DWORD count, size_t offset, BYTE* out) {
  if (offset < kDeltaOffsetEscape) [[likely]] {
    *out++ = static_cast<BYTE>(((count - 1) << kDeltaCountShift) | offset);
    return out;
  }
  *out++ = static_cast<BYTE>(((count - 1) << kDeltaCountShift) | kDeltaOffsetEscape);
  size_t rest = offset - kDeltaOffsetEscape;
  for (; rest >= 255; rest -= 255) *out++ = 255;
  *out++ = static_cast<BYTE>(rest);
  return out;
}

// Seven commands of eight replacement bytes from `from`, the first `offset` bytes after the last
// command.
inline BYTE* WriteWholeCommands(const BYTE* from, size_t offset, BYTE* out) {
  out = WriteDeltaCommandHead(kDeltaMostBytes, offset, out);
  std::memcpy(out, from, kDeltaMostBytes);
  out += 8;
  for (unsigned k = 1; k < kWholeCommands; ++k) {
    *out++ = kDeltaWholeCommand;
    std::memcpy(out, from + kDeltaMostBytes * k, kDeltaMostBytes);
    out += 8;
  }
  return out;
}

// The commands that start in the window at `base`, given its differing bytes and the next
// window's. A command's replacement bytes are moved as a whole word where the row goes on that
// far; the bytes past a shorter command are written over by what follows, and fit the output
// area, since the same row with those bytes changed too would take them.
inline BYTE* WriteWindowCommands(const BYTE* row, size_t n, size_t base, unsigned long long starts,
                                 unsigned long long differ, unsigned long long next, size_t* lastEnd, BYTE* out) {
  const unsigned long long equal = ~differ, equalAfter = ~next << 1;
  size_t end = *lastEnd;
  for (; starts != 0; starts &= starts - 1) {
    const unsigned at = static_cast<unsigned>(std::countr_zero(starts));
    const unsigned long long equalAhead = equal >> at | equalAfter << (kWindow - 1 - at);
    const DWORD count = static_cast<DWORD>(std::countr_zero(equalAhead | kCountStop));
    const size_t from = base + at;
    out = WriteDeltaCommandHead(count, from - end, out);
    if (from + 8 <= n) [[likely]] {
      std::memcpy(out, row + from, 8);
    } else {
      std::memcpy(out, row + from, count);
    }
    out += count;
    end = from + count;
  }
  *lastEnd = end;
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

// Where, from i on, the first byte equal to the byte after it is (m when none is): the bytes
// before it are runs of one. Sixteen pairs are compared at once.
inline DWORD NextPair(const BYTE* row, DWORD i, DWORD m) {
#if defined(__SSE2__)
  for (; m > 16 && i < m - 16; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 1));
    const unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, after)));
    if (pairs != 0) return i + static_cast<DWORD>(std::countr_zero(pairs));
  }
#endif
  for (; i + 1 < m; ++i)
    if (row[i] == row[i + 1]) return i;
  return m;
}

}  // namespace

DWORD RLE_EncodeRow(const BYTE* row, DWORD n, DWORD m, BYTE* out) {
  if (n < 1) return 0;
  if (m > n) m = n;
  RleWriter w{out};
  DWORD i = 0;
  while (i < m) {
    // The single bytes ahead, up to the next pair: eight pairs at once in a word, and on from
    // there sixteen at once.
    DWORD singles;
    if (i + 1 + kPairsInWord <= m) {
      const unsigned long long pairs = ZeroBytes(LoadWord(row + i) ^ LoadWord(row + i + 1));
      singles = pairs != 0 ? LowestByte(pairs) : NextPair(row, i + kPairsInWord, m) - i;
    } else {
      singles = NextPair(row, i, m) - i;
    }
    if (singles == 0) {
      const DWORD r = RunLength(row, i, m);
      w.Run(row[i], r);
      i += r;
    } else {
      w.Singles(row + i, singles);
      i += singles;
    }
  }
  for (; i < n; ++i) w.Run(0, 1);  // padding zeros never form a run
  return w.size;
}

DWORD DeltaRow_EncodeRow(const BYTE* row, DWORD n, const BYTE* seed, BYTE* out) {
  BYTE* const begin = out;
  size_t lastEnd = 0;
  // Windows of 64 bytes, the differing bytes of each as a bit mask, the next window's read ahead
  // for the commands that reach into it; an unchanged window is passed over.
  unsigned long long differ = DifferingBytesAt(row, seed, 0, n), openBefore = 0, carried = 0;
  for (size_t base = 0; base < n; base += kWindow) {
    const unsigned long long next = DifferingBytesAt(row, seed, base + kWindow, n);
    unsigned long long starts = 0;
    if (differ == ~0ull) {
      // Every byte differs: a command every eight bytes from the first, the first seven inside
      // the window.
      const unsigned first = carried != 0 ? static_cast<unsigned>(std::countr_zero(carried)) : 0;
      starts = kLowBits << first;
      out = WriteWholeCommands(row + base + first, base + first - lastEnd, out);
      lastEnd = base + first + kWholeCommands * kDeltaMostBytes;
      out = WriteWindowCommands(row, n, base, starts & ~0ull << (first + kWholeCommands * kDeltaMostBytes), differ,
                                next, &lastEnd, out);
    } else if (differ != 0) {
      starts = CommandStarts(differ, openBefore, carried);
      out = WriteWindowCommands(row, n, base, starts, differ, next, &lastEnd, out);
    }
    carried = CarriedStart(starts, differ, next);
    openBefore = differ >> (kWindow - 1);
    differ = next;
  }
  return static_cast<DWORD>(out - begin);
}
