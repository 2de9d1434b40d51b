#include "model/options/settings_source_masks.h"

namespace {

inline constexpr DWORD kAll = 0xFFFFFFFFu;

DWORD MaskTwoSided(LONG m) {
  if (m == 1001) return 0xFFFFB7F3;
  if (ModelIn(m, {1003, 1008, 1021, 1026})) return 0xFFFF57F7;
  if (ModelIn(m, {1005, 1022, 2010, 2011, 2028, 2029, 2034, 2044})) return 0xFFFD15F3;
  if (ModelIn(m, {1006, 1007, {1009, 1012}, {1015, 1017}, 2012, 2014, 2017, 2019, {2024, 2027}, 2047, 2048, 2072,
                  2078, 2079, 2081, 2082, 2091, 2092}))
    return 0xFFBF57F7;
  if (ModelIn(m, {1018, 1023, 1030, 2015, 2016, 2053, 2055})) return 0xFD3F17B7;
  if (ModelIn(m, {1025, 2037, 2039})) return 0xFFFF15F3;
  if (ModelIn(m, {2001, 2002, 2004})) return 0xFFDFFFF7;
  if (m == 2008) return 0xFFFFE7F7;
  if (ModelIn(m, {2030, 2031, 2060})) return 0xFFBF17F7;
  if (ModelIn(m, {2035, 2036, 2042, 2043, 2045, 2063, {2087, 2090}})) return 0xCFFFB7F7;
  if (m == 2041) return 0x3FFFFFFF;
  if (ModelIn(m, {{2065, 2068}, 2084, 2085})) return 0xFD3F97B7;
  if (ModelIn(m, {2069, 2080})) return 0xD53D97E7;
  if (m == 2071) return 0xF7BFF7F7;
  if (ModelIn(m, {2073, 2074, 2098, 2099})) return 0xFFFF17A3;
  if (ModelIn(m, {2076, 2077, 2083, 2094, 2095})) return 0xFFFF95F3;
  if (m == 2086) return 0xFFFFBFB3;
  if (m == 3001) return 0xFFDFFFF3;
  return kAll;
}

DWORD MaskDuplex(LONG m) {
  if (m == 1001) return 0xFFFFB7F3;
  if (ModelIn(m, {1003, 1008, 1021, 1026})) return 0xFFFF57F7;
  if (ModelIn(m, {1005, 1022, 2010, 2011, 2028, 2029, 2034, 2044})) return 0xFFFD15F3;
  if (ModelIn(m, {1006, 1007, {1009, 1012}, {1015, 1017}, 2012, 2014, 2017, 2019, {2024, 2027}, 2047, 2048, 2064,
                  2072, 2078, 2079, 2081, 2082, 2091, 2092}))
    return 0xFFBF57F7;
  if (ModelIn(m, {1018, 1030, 2015})) return 0xFD3D17B7;
  if (ModelIn(m, {1023, 2016, 2053, 2055})) return 0xFD3F17B7;
  if (ModelIn(m, {1025, 2037, 2039})) return 0xFFFF15F3;
  if (ModelIn(m, {2001, 2002, 2004})) return 0xFFDFFFF7;
  if (m == 2008) return 0xFFFFE7F7;
  if (ModelIn(m, {2030, 2031, 2060})) return 0xFFBF17F7;
  if (ModelIn(m, {2035, 2036, 2042, 2043, {2088, 2090}})) return 0xCFFF15F7;
  if (m == 2041) return 0x3FFFFFFF;
  if (ModelIn(m, {2045, 2063, 2087})) return 0xCFFFB7F7;
  if (ModelIn(m, {{2065, 2068}, 2084, 2085})) return 0xFD3F97B7;
  if (ModelIn(m, {2069, 2080})) return 0xD53D97E7;
  if (m == 2071) return 0xF7BFF7F7;
  if (ModelIn(m, {2073, 2074, 2098, 2099})) return 0xFFFF17A3;
  if (ModelIn(m, {2076, 2077, 2083, 2094, 2095})) return 0xFFFF95F3;
  if (m == 2086) return 0xFFFFBFB3;
  if (m == 3001) return 0xFFDFFFF3;
  return kAll;
}

DWORD MaskFinishing80(LONG m) {
  if (ModelIn(m, {1003, 1008, 1021, 1026})) return 0xFFEF57F7;
  if (ModelIn(m, {1005, 1022, 2010, 2011, 2028, 2029, 2034, 2044, 2076, 2077, 2083})) return 0xFFEF17F7;
  if (ModelIn(m, {1006, 1007, {1009, 1012}, {1015, 1017}, 2012, 2014, 2017, 2019, {2024, 2027}, 2047, 2048, 2064,
                  2072, 2078, 2079, 2081, 2082, 2091, 2092}))
    return 0xFFAF57F7;
  if (ModelIn(m, {1018, 1030, 2015})) return 0xFD2F15B7;
  if (ModelIn(m, {1023, 2016, 2053, 2055})) return 0xFD3F17F7;
  if (ModelIn(m, {1025, 2037, 2039})) return 0xFBFF15F7;
  if (ModelIn(m, {2030, 2031, 2060})) return 0xFFAF17F7;
  if (ModelIn(m, {{2065, 2068}, 2084, 2085})) return 0xFD2F95B7;
  if (ModelIn(m, {2069, 2080})) return 0xF5AD17F7;
  if (m == 2071) return 0xF7BF77F7;
  if (ModelIn(m, {2073, 2074, 2098, 2099})) return 0xFFED17A7;
  if (ModelIn(m, {2088, 2089, 2090})) return 0xCFFFB7F7;
  if (ModelIn(m, {2094, 2095})) return 0xFBFF95F7;
  return kAll;
}

DWORD MaskStaple(LONG m) {
  if (m == 1001) return 0xFFFFB7F3;
  if (ModelIn(m, {1003, {1006, 1012}, {1015, 1017}, 1021, 1026, 2012, 2014, 2017, 2019, {2024, 2027}, 2047, 2048,
                  2064, 2072, 2078, 2079, 2081, 2082, 2091, 2092}))
    return 0xFFFF57F7;
  if (ModelIn(m, {1005, 1022})) return 0xFFFD15F3;
  if (ModelIn(m, {1018, 1030, 2015})) return 0xFD7F17F7;
  if (ModelIn(m, {1023, 2016, 2053, 2055})) return 0xFD7F17B7;
  if (ModelIn(m, {1025, 2030, 2031, 2037, 2039, 2060, 2073, 2074, 2098, 2099})) return 0xFFFF17F7;
  if (m == 2008) return 0xFFFFE7F7;
  if (ModelIn(m, {2010, 2011, 2028, 2029, 2034, 2044, 2076, 2077, 2083})) return 0xFFFF15F7;
  if (ModelIn(m, {2035, 2036, 2043, 2088, 2089})) return 0xDFFFB7F7;
  if (ModelIn(m, {{2065, 2068}, 2084, 2085})) return 0xFDBF97F7;
  if (ModelIn(m, {2069, 2080})) return 0xFDFF57F7;
  if (m == 2071) return 0xFFFF77F7;
  if (ModelIn(m, {2094, 2095})) return 0xFFFF97F7;
  return kAll;
}

DWORD MaskPunch(LONG m) {
  if (ModelIn(m, {1003, {1006, 1012}, {1015, 1017}, 1021, 1026, 2012, 2014, 2017, 2019, {2024, 2027}, 2047, 2048,
                  2064, 2072, 2078, 2079, 2081, 2082, 2091, 2092}))
    return 0xFFEF57F7;
  if (ModelIn(m, {1005, 1022})) return 0xFFED15F3;
  if (ModelIn(m, {1023, 2016, 2053, 2055})) return 0xFD7F17B7;
  if (ModelIn(m, {1025, 2037, 2039})) return 0xFFFF17F7;
  if (ModelIn(m, {2010, 2011, 2030, 2031, 2060, 2073, 2074, 2076, 2077, 2083, 2098, 2099})) return 0xFFEF17F7;
  if (ModelIn(m, {{2065, 2068}, 2084, 2085})) return 0xFDAF97F7;
  if (ModelIn(m, {2069, 2080})) return 0xFDEF17F7;
  if (m == 2071) return 0xFFFF7780;
  if (ModelIn(m, {2094, 2095})) return 0xFFFF97F7;
  return kAll;
}

DWORD MaskSaddle(LONG m) {
  if (m == 1001) return 0xFFFFB7F7;
  if (ModelIn(m, {1003, 1008, 1021, 1026})) return 0xFFEF57F7;
  if (ModelIn(m, {1005, 1022})) return 0xFFFF37F3;
  if (ModelIn(m, {1006, 1007, {1009, 1012}, {1015, 1017}, 2012, 2014, 2017, 2019, {2024, 2027}, 2047, 2048, 2064,
                  2072, 2078, 2079, 2081, 2082, 2091, 2092}))
    return 0xFFBF77F7;
  if (ModelIn(m, {1018, 1030, 2015})) return 0xFDFF7FF7;
  if (ModelIn(m, {1023, 2016, 2053, 2055, 2065, 2066, 2069, 2071, 2080, 2084})) return 0xF53F17B7;
  if (ModelIn(m, {1025, 2037, 2039})) return 0xFBFF15F7;
  if (ModelIn(m, {2010, 2011, 2028, 2029, 2034, 2044, 2076, 2077, 2083})) return 0xFFFF17F3;
  if (ModelIn(m, {2030, 2031, 2060})) return 0xFFBF17F7;
  if (ModelIn(m, {2035, 2036, 2042, 2043, 2045, 2063, {2088, 2090}})) return 0xCFFFB7F7;
  if (ModelIn(m, {2073, 2098, 2099})) return 0xFFFF17A7;
  if (m == 2087) return 0xCFBF17F7;
  if (ModelIn(m, {2094, 2095})) return 0xFBFF95F7;
  return kAll;
}

}  // namespace

DWORD SourceMaskOf(SourceCondition condition, LONG model) {
  switch (condition) {
    case SourceCondition::TwoSided: return MaskTwoSided(model);
    case SourceCondition::Duplex: return MaskDuplex(model);
    case SourceCondition::Finishing80: return MaskFinishing80(model);
    case SourceCondition::Staple: return MaskStaple(model);
    case SourceCondition::Punch: return MaskPunch(model);
    case SourceCondition::SaddleStitch: return MaskSaddle(model);
  }
  return kAll;
}
