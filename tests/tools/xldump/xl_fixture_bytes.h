// Hand-made job bytes for the decoder tests, spelled out from the public PCL XL binary binding
// (little-endian unless a test says otherwise), the PJL text rules and the packet layout.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace xltest {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline const Bytes kUel = Text("\x1B%-12345X");

// ") HP-PCL XL;2;0;Comment" LF
inline const Bytes kStreamHeader = Text(") HP-PCL XL;2;0;Comment\n");

// BeginSession: Measure eInch, UnitsPerMeasure (600, 600), ErrorReport eNoReporting.
inline const Bytes kBeginSession = {0xC0, 0x00, 0xF8, 0x86, 0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8,
                                    0x89, 0xC0, 0x00, 0xF8, 0x8F, 0x41};
// BeginPage: Orientation ePortrait, MediaSize eA4Paper.
inline const Bytes kBeginPage = {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
inline const Bytes kEndPage = {0x44};
inline const Bytes kEndSession = {0x42};
// OpenDataSource: SourceType eDefault, DataOrg eBinaryLowByteFirst.
inline const Bytes kOpenDataSource = {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48};
inline const Bytes kCloseDataSource = {0x49};

// One session with its data source open around `content`.
inline Bytes Session(const Bytes& content) {
  return Cat({kBeginSession, kOpenDataSource, content, kCloseDataSource, kEndSession});
}

// A bitmap font header of the public format 0: the fixed part (symbol set 629, bitmap scaling,
// one character), the BR segment (300 by 300 dpi) and the null segment.
inline const Bytes kBitmapFontHeader = {0x00, 0x00, 0x02, 0x75, 0xFE, 0x00, 0x00, 0x01, 'B',  'R',  0x00, 0x00,
                                        0x00, 0x04, 0x01, 0x2C, 0x01, 0x2C, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

inline Bytes FontNameAttribute(const std::string& name) {
  return Cat({{0xC8, 0xC1, static_cast<uint8_t>(name.size()), 0x00}, Text(name), {0xF8, 0xA8}});
}

// BeginFontHeader (format 0), one ReadFontHeader with `header`, EndFontHeader.
inline Bytes FontDefinition(const std::string& name, const Bytes& header) {
  return Cat({FontNameAttribute(name), {0xC0, 0x00, 0xF8, 0xA9, 0x4F},
              {0xC1, static_cast<uint8_t>(header.size()), static_cast<uint8_t>(header.size() >> 8), 0xF8, 0xA7, 0x50,
               0xFB, static_cast<uint8_t>(header.size())},
              header, {0x51}});
}

// A PJL-wrapped job around the given page content (one session, one page).
inline Bytes PjlJob(const Bytes& pageContent) {
  return Cat({kUel, Text("@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\n"), kStreamHeader,
              Session(Cat({kBeginPage, pageContent, kEndPage})), kUel, Text("@PJL EOJ\n"), kUel});
}

// A job-attribute packet: 20-byte big-endian header (magic CD CA, 0x10, flags, opcode, 00 01,
// length, user code FF FF 00 00, password code 0, tag 0) and its data.
inline Bytes Packet(uint16_t opcode, const Bytes& data, uint8_t flags = 0) {
  Bytes p = {0xCD, 0xCA, 0x10, flags, static_cast<uint8_t>(opcode >> 8), static_cast<uint8_t>(opcode), 0x00, 0x01,
             static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size()), 0xFF, 0xFF, 0x00, 0x00,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// A block packet (opcode 26, kind byte 1) framing a piece of the page stream.
inline Bytes Block(const Bytes& stream) { return Packet(26, Cat({{0x01}, stream})); }

}  // namespace xltest
