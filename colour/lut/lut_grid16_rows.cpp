// Many colours of a 16-point table at once, deep (16-bit nodes) or dense (8-bit nodes). Eight
// colours share each step of locating their tetrahedra, in 16-bit lanes; each colour's four
// vertices are then summed with two multiply-adds, scaled and put through the density curves.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/lut/lut_kernels.h"

#if defined(__SSE2__)

namespace {

constexpr DWORD kLanes = 8;
constexpr short kLastLevel = 255;
constexpr short kMaxDensity = CM_DENSITY_ENTRIES - 1;
// x / 17 = (x * 3856) >> 16 for every x below 17 x 241, so for every 8-bit level.
constexpr short kSeventeenthFactor = 3856;
// Nodes are unsigned 16-bit; the signed multiply-add takes them less 32768, and the weights of
// a tetrahedron add up to a step, so the sums come back by adding a step of 32768.
constexpr short kNodeBias = static_cast<short>(0x8000);
constexpr float kStepOfBias = CM_STEP16 * 32768.0f;
// sum / 272 truncated: (sum + 1/2) / 272 in single precision is off by less than 1/2000 for
// every sum of a 16-point tetrahedron, and never nearer than 1/544 to a whole number.
constexpr float kHalf = 0.5f;
constexpr float kScale = 1.0f / (CM_STEP16 * 16);
// The 8-bit nodes' sums to 12 bits, (sum x 3855 + 2048) >> 12: every term is a whole number
// below 2^24 and the division is by a power of two, so single precision keeps it exact.
constexpr float kDenseFactor = 3855.0f, kDenseRounding = 2048.0f, kDenseScale = 1.0f / 4096;

// The tetrahedra of eight colours: per vertex, its node and its weight, with vertices 0 and 1
// and vertices 2 and 3 paired for the multiply-adds.
struct Tetrahedra {
  alignas(16) WORD node[4][kLanes];
  alignas(16) DWORD weights01[kLanes];
  alignas(16) DWORD weights23[kLanes];
};

// a where mask, else b.
inline __m128i Choose(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The axes from the largest fraction down name the tetrahedron; ties may go either way, as a
// tie gives the vertex between the tied axes no weight. So the first move is the move of any
// axis of the largest fraction, the second vertex is the far corner less the move of any axis
// of the smallest.
[[gnu::always_inline]] inline void Locate8(const DWORD colours[kLanes], Tetrahedra& t) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + 4));
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i level[3] = {
      _mm_packs_epi32(_mm_and_si128(lo, byte), _mm_and_si128(hi, byte)),
      _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), byte), _mm_and_si128(_mm_srli_epi32(hi, 8), byte)),
      _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), byte), _mm_and_si128(_mm_srli_epi32(hi, 16), byte))};
  const short strides[3] = {1, CM_GRID16, CM_GRID16 * CM_GRID16};
  __m128i base = _mm_setzero_si128(), far = _mm_setzero_si128();
  __m128i fraction[3], move[3];
  for (int a = 0; a < 3; ++a) {
    const __m128i cell = _mm_mulhi_epu16(level[a], _mm_set1_epi16(kSeventeenthFactor));
    fraction[a] = _mm_sub_epi16(level[a], _mm_add_epi16(_mm_slli_epi16(cell, 4), cell));
    // The last level lies on the last node: no move along that axis.
    move[a] = _mm_andnot_si128(_mm_cmpeq_epi16(level[a], _mm_set1_epi16(kLastLevel)), _mm_set1_epi16(strides[a]));
    base = _mm_add_epi16(base, _mm_mullo_epi16(cell, _mm_set1_epi16(strides[a])));
    far = _mm_add_epi16(far, move[a]);
  }
  const __m128i largest = _mm_max_epi16(fraction[0], _mm_max_epi16(fraction[1], fraction[2]));
  const __m128i smallest = _mm_min_epi16(fraction[0], _mm_min_epi16(fraction[1], fraction[2]));
  const __m128i middle = _mm_sub_epi16(_mm_add_epi16(fraction[0], _mm_add_epi16(fraction[1], fraction[2])),
                                       _mm_add_epi16(largest, smallest));
  auto moveOf = [&](__m128i f) {
    return Choose(_mm_cmpeq_epi16(fraction[0], f), move[0], Choose(_mm_cmpeq_epi16(fraction[1], f), move[1], move[2]));
  };
  far = _mm_add_epi16(base, far);
  _mm_store_si128(reinterpret_cast<__m128i*>(t.node[0]), base);
  _mm_store_si128(reinterpret_cast<__m128i*>(t.node[1]), _mm_add_epi16(base, moveOf(largest)));
  _mm_store_si128(reinterpret_cast<__m128i*>(t.node[2]), _mm_sub_epi16(far, moveOf(smallest)));
  _mm_store_si128(reinterpret_cast<__m128i*>(t.node[3]), far);
  const __m128i w0 = _mm_sub_epi16(_mm_set1_epi16(CM_STEP16), largest);
  const __m128i w1 = _mm_sub_epi16(largest, middle);
  const __m128i w2 = _mm_sub_epi16(middle, smallest);
  const __m128i w3 = smallest;
  _mm_store_si128(reinterpret_cast<__m128i*>(t.weights01), _mm_unpacklo_epi16(w0, w1));
  _mm_store_si128(reinterpret_cast<__m128i*>(t.weights01 + 4), _mm_unpackhi_epi16(w0, w1));
  _mm_store_si128(reinterpret_cast<__m128i*>(t.weights23), _mm_unpacklo_epi16(w2, w3));
  _mm_store_si128(reinterpret_cast<__m128i*>(t.weights23 + 4), _mm_unpackhi_epi16(w2, w3));
}

inline __m128i DeepNode(const BYTE* table, WORD node) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + 8 * static_cast<SIZE_T>(node)));
}

inline __m128i DenseNode(const BYTE* table, WORD node) {
  int bytes;
  std::memcpy(&bytes, table + 4 * static_cast<SIZE_T>(node), sizeof(bytes));
  return _mm_cvtsi32_si128(bytes);
}

// Four 12-bit values bounded in 16-bit lanes, the first in the low lane, through the curves of
// their channels.
template <CmChannel First, CmChannel Second, CmChannel Third, CmChannel Fourth>
[[gnu::always_inline]] inline DWORD ThroughCurves(const BYTE (*curves)[CM_DENSITY_ENTRIES], __m128i scaled) {
  const __m128i bounded = _mm_min_epi16(_mm_packs_epi32(scaled, scaled), _mm_set1_epi16(kMaxDensity));
  WORD v[CM_CHANNELS];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(v), bounded);
  DWORD out[CM_CHANNELS];
  out[First] = curves[First][v[0]];
  out[Second] = curves[Second][v[1]];
  out[Third] = curves[Third][v[2]];
  out[Fourth] = curves[Fourth][v[3]];
  return CmPack(out[CM_CH_C], out[CM_CH_M], out[CM_CH_Y], out[CM_CH_K]);
}

// The four channels' sums over the tetrahedron of lane p: the channels of vertices 0 and 1, then
// of 2 and 3, side by side in 16-bit lanes, each pair weighed by one multiply-add.
[[gnu::always_inline]] inline __m128i WeighedSums(__m128i v01, __m128i v23, const Tetrahedra& t, DWORD p) {
  return _mm_add_epi32(_mm_madd_epi16(v01, _mm_set1_epi32(static_cast<int>(t.weights01[p]))),
                       _mm_madd_epi16(v23, _mm_set1_epi32(static_cast<int>(t.weights23[p]))));
}

// One colour's packed device bytes from its tetrahedron (lane p of t), deep nodes Y, K, C, M.
inline DWORD FinishDeep(const BYTE* table, const BYTE (*curves)[CM_DENSITY_ENTRIES], const Tetrahedra& t, DWORD p) {
  const __m128i bias = _mm_set1_epi16(kNodeBias);
  const __m128i v01 =
      _mm_xor_si128(_mm_unpacklo_epi16(DeepNode(table, t.node[0][p]), DeepNode(table, t.node[1][p])), bias);
  const __m128i v23 =
      _mm_xor_si128(_mm_unpacklo_epi16(DeepNode(table, t.node[2][p]), DeepNode(table, t.node[3][p])), bias);
  const __m128i sums = WeighedSums(v01, v23, t, p);
  const __m128 unbiased = _mm_add_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(kStepOfBias + kHalf));
  return ThroughCurves<CM_CH_Y, CM_CH_K, CM_CH_C, CM_CH_M>(curves,
                                                           _mm_cvttps_epi32(_mm_mul_ps(unbiased, _mm_set1_ps(kScale))));
}

// The same with dense nodes C, M, Y, K.
inline DWORD FinishDense(const BYTE* table, const BYTE (*curves)[CM_DENSITY_ENTRIES], const Tetrahedra& t, DWORD p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v01 =
      _mm_unpacklo_epi8(_mm_unpacklo_epi8(DenseNode(table, t.node[0][p]), DenseNode(table, t.node[1][p])), zero);
  const __m128i v23 =
      _mm_unpacklo_epi8(_mm_unpacklo_epi8(DenseNode(table, t.node[2][p]), DenseNode(table, t.node[3][p])), zero);
  const __m128i sums = WeighedSums(v01, v23, t, p);
  const __m128 rounded =
      _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(kDenseFactor)), _mm_set1_ps(kDenseRounding));
  return ThroughCurves<CM_CH_C, CM_CH_M, CM_CH_Y, CM_CH_K>(
      curves, _mm_cvttps_epi32(_mm_mul_ps(rounded, _mm_set1_ps(kDenseScale))));
}

template <DWORD (*Finish)(const BYTE*, const BYTE (*)[CM_DENSITY_ENTRIES], const Tetrahedra&, DWORD)>
void Colours(const BYTE* table, const BYTE (*curves)[CM_DENSITY_ENTRIES], const DWORD* colours, DWORD count,
             DWORD* packed) {
  Tetrahedra t;
  DWORD i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    Locate8(colours + i, t);
    for (DWORD p = 0; p < kLanes; ++p) packed[i + p] = Finish(table, curves, t, p);
  }
  if (i == count) return;
  DWORD rest[kLanes] = {};
  std::memcpy(rest, colours + i, sizeof(DWORD) * (count - i));
  Locate8(rest, t);
  for (DWORD p = 0; i + p < count; ++p) packed[i + p] = Finish(table, curves, t, p);
}

}  // namespace

void CM_Lut16DeepColours(const BYTE* table, const BYTE (*curves)[CM_DENSITY_ENTRIES], const DWORD* colours, DWORD count,
                         DWORD* packed) {
  Colours<FinishDeep>(table, curves, colours, count, packed);
}

void CM_Lut16DenseColours(const BYTE* table, const BYTE (*curves)[CM_DENSITY_ENTRIES], const DWORD* colours,
                          DWORD count, DWORD* packed) {
  Colours<FinishDense>(table, curves, colours, count, packed);
}

#endif
