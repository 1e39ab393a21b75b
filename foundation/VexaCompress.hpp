// Entry points of compression: format detection, decompression of gzip, zlib and the
// first entry of a zip archive, and gzip compression of streams and byte strings.
#pragma once

#include <string>
#include <string_view>

#include "GZIPUtils.hpp"
#include "VexaStreams.hpp"

namespace vexa {

enum class TCompressType { ctUnknown, ctZLib, ctGZip, ctZipFile };

// Raised for an input that is not a zip archive the reader can open, or has no entry.
class EZipFileError : public Exception {
public:
  using Exception::Exception;
};

// 1F 8B 08 gzip; 78 9C zlib; 50 4B 03 04 zip archive; else unknown. Reads the first four
// bytes (EReadError when there are fewer) and leaves the position where it was.
TCompressType DetectCompressType(TStream& AStream);

// A zip archive goes to ZipFileDeCompress, anything else to unzipStream; its result.
// Corrupted data (bad CRC, trailer or size, data ending early) throws.
bool DeCompress(TStream& inStream, TStream& outStream);
// Decompresses the whole stream (rewound first) and returns the bytes.
std::string DeCompress(TStream& AStream);
std::string DeCompress(std::string_view ABinaryString);

// gzip member at the default level.
bool GZipCompress(TStream& inStream, TStream& outStream);
std::string GZipCompress(TStream& AStream);
std::string GZipCompress(std::string_view ABinaryString);

// Copies the decompressed bytes of the zip archive's entry 0 to the output (stored or
// deflated entries; its CRC-32 and size are checked). True when done.
bool ZipFileDeCompress(TStream& inStream, TStream& outStream);

}  // namespace vexa
