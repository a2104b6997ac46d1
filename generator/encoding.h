// The character encodings a bookmark file can be read in, and the decoding tables behind them.
// The tables are generated from the WHATWG Encoding Standard's index files by
// scripts/make_encoding_tables.py into encoding_tables.cpp; every decoder that uses them
// follows the standard's decoder for its encoding, so every platform reads a file alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The single-byte encodings come first and in the order of kSingleByteTables; GBK and gb18030
// share one decoder, as the standard defines them.
enum class Encoding : std::uint8_t {
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,  // also ISO-8859-8-I, which decodes alike
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  Utf8,
  Gb18030,
  Big5,
  EucJp,
  ShiftJis,
  EucKr,
};

inline constexpr std::size_t kSingleByteEncodings = static_cast<std::size_t>(Encoding::Utf8);

constexpr bool isSingleByte(Encoding encoding) {
  return static_cast<std::size_t>(encoding) < kSingleByteEncodings;
}

// One label of the standard's label table, in lower case, with the encoding a META declaration
// naming it stands for: the UTF-16 labels stand for UTF-8 and x-user-defined for windows-1252,
// as HTML reads them in a META. Labels of encodings that are not decoded here (ISO-2022-JP and
// the replacement encoding) are left out, so a META naming one counts as no declaration.
struct EncodingLabel {
  std::string_view label;
  Encoding encoding;
};

// Sorted by label.
extern const EncodingLabel kEncodingLabels[];
extern const std::size_t kEncodingLabelCount;

// For each single-byte encoding, the code points of the bytes 0x80 to 0xFF; 0 where the byte
// decodes to nothing.
extern const std::uint16_t kSingleByteTables[kSingleByteEncodings][128];

// The multi-byte indexes, by pointer; 0 where a pointer has no code point.
extern const std::uint16_t kIndexJis0208[];
extern const std::size_t kIndexJis0208Size;
extern const std::uint16_t kIndexJis0212[];
extern const std::size_t kIndexJis0212Size;
extern const std::uint16_t kIndexEucKr[];
extern const std::size_t kIndexEucKrSize;
extern const std::uint16_t kIndexGb18030[];
extern const std::size_t kIndexGb18030Size;
// Big5 also maps to code points beyond the Basic Multilingual Plane.
extern const std::uint32_t kIndexBig5[];
extern const std::size_t kIndexBig5Size;

// The gb18030 four-byte ranges: the first pointer of each range and its first code point,
// sorted by pointer.
struct Gb18030Range {
  std::uint32_t pointer;
  std::uint32_t codePoint;
};
extern const Gb18030Range kGb18030Ranges[];
extern const std::size_t kGb18030RangeCount;
