// gzip (RFC 1952) and zlib (RFC 1950) framing around raw deflate data, written and
// checked here, and the CRC-16, CRC-32 and Adler-32 checksums over streams.
#pragma once

#include <cstdint>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaStreams.hpp"

namespace vexa {

// Framing that zipStream writes.
enum class TZStreamType { zsNo, zsRaw, zsZLib, zsGZip };

// zlib levels 0, 1, the library default (6) and 9.
enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// gzip header flags (bits of the flag byte).
enum TGZipHeaderFLags : uint8_t { FTEXT = 1, FHCRC = 2, FEXTRA = 4, FNAME = 8, FCOMMENT = 16 };

namespace gzip {
constexpr int ZLibWindowBits = 15;   // zlib stream
constexpr int RawWindowBits = -15;   // raw deflate
constexpr uint32_t AdlerBase = 65521;
constexpr uint64_t DefaultDecompressedSizeLimit = 64ull * 1024 * 1024;
}  // namespace gzip

class EZCompressionError : public Exception {
public:
  using Exception::Exception;
};
// Data that cannot be inflated, that ends early, whose gzip/zlib trailer does not
// match, or that inflates past the size limit.
class EZDecompressionError : public Exception {
public:
  using Exception::Exception;
};

// Most bytes any decompression may produce (process-wide; 64 MiB unless changed).
uint64_t DecompressedSizeLimit();
void SetDecompressedSizeLimit(uint64_t Bytes);

// Compresses the whole input into the (empty) output with the framing of StreamType;
// both streams end at position 0. zsNo and zsRaw give a complete zlib stream as
// zlib writes it. Returns true.
bool zipStream(TStream& inStream, TStream& outStream, TCompressionLevel level = TCompressionLevel::clDefault,
               TZStreamType streamType = TZStreamType::zsGZip);

// Inflates a gzip member (optional header fields skipped, header CRC not checked), a
// zlib stream beginning 78 9C, or anything else as a zlib stream checked by zlib, from
// the start of the input into the output. True when a gzip or zlib trailer was
// compared (and matched); false for the last path. Throws EReadError for an input of
// fewer than four bytes or a header cut short, and EZDecompressionError for data that
// cannot be inflated, that ends early, whose trailer does not match, or that exceeds
// the size limit. Concatenated gzip members are all inflated. Both streams end at
// position 0.
bool unzipStream(TStream& inStream, TStream& outStream);

// Deflates the input from its position to its end onto the output at its position:
// raw deflate when the output already holds bytes, a zlib stream when it is empty.
void RawDeflateCompress(TStream& inStream, TStream& outStream, TCompressionLevel level);
// Inflates from the input's position (a zlib stream at position 0, raw deflate past
// it) onto the output; the input is left just behind the compressed data.
void RawDeflateDeCompress(TStream& inStream, TStream& outStream);

// Checksums over a stream from its position; the position is restored. A null stream
// gives 0 (adler32: 1). crc16/crc32 run up to the absolute offset len, adler32 over
// len bytes; len 0 means to the end.
uint16_t crc16(TStream* stream, int64_t len = 0);   // CRC-16/MCRF4XX
uint32_t crc32(TStream* stream, int64_t len = 0);   // CRC-32 of RFC 1952
uint32_t adler32(uint32_t adler, TStream* stream, int64_t len = 0);
uint32_t SwapEndian(uint32_t Value);

// The same checksums over bytes in memory.
uint16_t Crc16Of(std::string_view Bytes, uint16_t crc = 0xFFFF);
uint32_t Crc32Of(std::string_view Bytes, uint32_t crc = 0);
uint32_t Adler32Of(std::string_view Bytes, uint32_t adler = 1);

}  // namespace vexa
