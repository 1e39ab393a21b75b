#include "GZIPUtils.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace vexa {

namespace {

std::atomic<uint64_t> gSizeLimit{gzip::DefaultDecompressedSizeLimit};

constexpr size_t kPiece = 1 << 20;

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>(0x8408 ^ (c >> 1)) : static_cast<uint16_t>(c >> 1);
    t[i] = c;
  }
  return t;
}

constexpr auto kCrc32 = MakeCrc32Table();
constexpr auto kCrc16 = MakeCrc16Table();

int ZLevel(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clNone: return 0;
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clMax: return 9;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

void PutLE32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetLE32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads a stream from its position in pieces, restoring the position; `limit` is the
// number of bytes to visit.
template <class F>
void VisitStream(TStream& s, int64_t limit, F&& f) {
  int64_t saved = s.Position();
  std::vector<char> buf(static_cast<size_t>(std::clamp<int64_t>(limit, 1, int64_t(kPiece))));
  int64_t left = limit;
  while (left > 0) {
    size_t n = s.Read(buf.data(), static_cast<size_t>(std::min<int64_t>(left, int64_t(buf.size()))));
    if (n == 0) break;
    f(std::string_view(buf.data(), n));
    left -= static_cast<int64_t>(n);
  }
  s.SetPosition(saved);
}

struct InflateResult {
  uint64_t size = 0;
  uint32_t crc = 0;
  uint32_t adler = 1;
};

// Inflates from the input's position onto the output, stopping at the end of the
// compressed data (the input is left just behind it). Sizes count against `budget`.
InflateResult Inflate(TStream& in, TStream& out, int windowBits, uint64_t& budget) {
  const int64_t start = in.Position();
  std::string src = in.ReadRest();
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) throw EZDecompressionError("zlib: cannot start inflation");
  zs.next_in = reinterpret_cast<Bytef*>(src.data());
  zs.avail_in = static_cast<uInt>(std::min<size_t>(src.size(), UINT32_MAX));
  std::vector<unsigned char> buf(65535);
  InflateResult r;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = buf.data();
    zs.avail_out = static_cast<uInt>(buf.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    size_t produced = buf.size() - zs.avail_out;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      std::string msg = rc == Z_NEED_DICT ? "a preset dictionary is needed and none is supported"
                                          : (zs.msg ? zs.msg : "invalid compressed data");
      inflateEnd(&zs);
      throw EZDecompressionError("zlib: " + msg);
    }
    if (produced > budget) {
      inflateEnd(&zs);
      throw EZDecompressionError("Decompressed data exceeds the limit of " + std::to_string(DecompressedSizeLimit()) +
                                 " bytes");
    }
    budget -= produced;
    if (produced) {
      std::string_view piece(reinterpret_cast<const char*>(buf.data()), produced);
      r.crc = Crc32Of(piece, r.crc);
      r.adler = Adler32Of(piece, r.adler);
      r.size += produced;
      out.WriteBuffer(piece.data(), piece.size());
    }
    if (rc == Z_BUF_ERROR || (rc == Z_OK && produced == 0 && zs.avail_in == 0)) {
      inflateEnd(&zs);
      throw EZDecompressionError("Compressed data ends early");
    }
  }
  const int64_t consumed = static_cast<int64_t>(src.size() - zs.avail_in);
  inflateEnd(&zs);
  in.SetPosition(start + consumed);
  return r;
}

// One gzip member from the input's position (its first four bytes already in `head`).
void GZipMember(TStream& in, TStream& out, const unsigned char head[4], uint64_t& budget) {
  unsigned char skip[6];
  in.ReadBuffer(skip, 6);  // MTIME, XFL, OS
  const uint8_t flags = head[3];
  if (flags & FEXTRA) {
    unsigned char len[2];
    in.ReadBuffer(len, 2);
    std::vector<char> extra(size_t(len[0]) | size_t(len[1]) << 8);
    in.ReadBuffer(extra.data(), extra.size());
  }
  for (uint8_t f : {uint8_t(FNAME), uint8_t(FCOMMENT)}) {
    if (!(flags & f)) continue;
    char c;
    do in.ReadBuffer(&c, 1);
    while (c != 0);
  }
  if (flags & FHCRC) {
    unsigned char hcrc[2];
    in.ReadBuffer(hcrc, 2);
  }
  InflateResult r = Inflate(in, out, gzip::RawWindowBits, budget);
  unsigned char trailer[8];
  if (in.Read(trailer, 8) != 8) throw EZDecompressionError("gzip data ends before its trailer");
  if (GetLE32(trailer) != r.crc || GetLE32(trailer + 4) != static_cast<uint32_t>(r.size) || r.size >= (1ull << 32))
    throw EZDecompressionError("gzip trailer does not match the data (CRC-32 or size)");
}

}  // namespace

uint64_t DecompressedSizeLimit() { return gSizeLimit.load(); }
void SetDecompressedSizeLimit(uint64_t Bytes) { gSizeLimit.store(Bytes); }

uint16_t Crc16Of(std::string_view Bytes, uint16_t crc) {
  for (unsigned char b : Bytes) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16[(crc ^ b) & 0xFF]);
  return crc;
}

uint32_t Crc32Of(std::string_view Bytes, uint32_t crc) {
  uint32_t c = ~crc;
  for (unsigned char b : Bytes) c = kCrc32[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Adler32Of(std::string_view Bytes, uint32_t adler) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  size_t i = 0;
  while (i < Bytes.size()) {
    size_t n = std::min<size_t>(Bytes.size() - i, 3854);
    for (size_t k = 0; k < n; ++k) {
      a += static_cast<unsigned char>(Bytes[i + k]);
      b += a;
    }
    a %= gzip::AdlerBase;
    b %= gzip::AdlerBase;
    i += n;
  }
  return b << 16 | a;
}

uint16_t crc16(TStream* stream, int64_t len) {
  if (!stream) return 0;
  if (len == 0) len = stream->Size();
  uint16_t crc = 0xFFFF;
  VisitStream(*stream, len - stream->Position(), [&](std::string_view p) { crc = Crc16Of(p, crc); });
  return crc;
}

uint32_t crc32(TStream* stream, int64_t len) {
  if (!stream) return 0;
  if (len == 0) len = stream->Size();
  uint32_t crc = 0;
  VisitStream(*stream, len - stream->Position(), [&](std::string_view p) { crc = Crc32Of(p, crc); });
  return crc;
}

uint32_t adler32(uint32_t adler, TStream* stream, int64_t len) {
  if (!stream) return 1;
  if (len == 0) len = stream->Size();
  VisitStream(*stream, len, [&](std::string_view p) { adler = Adler32Of(p, adler); });
  return adler;
}

uint32_t SwapEndian(uint32_t Value) {
  return (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24);
}

void RawDeflateCompress(TStream& inStream, TStream& outStream, TCompressionLevel level) {
  const int bits = outStream.Size() > 0 ? gzip::RawWindowBits : gzip::ZLibWindowBits;
  z_stream zs{};
  if (deflateInit2(&zs, ZLevel(level), Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EZCompressionError("zlib: cannot start compression");
  std::vector<char> src(kPiece);
  std::vector<unsigned char> dst(kPiece);
  int flush = Z_NO_FLUSH;
  try {
    do {
      size_t n = inStream.Read(src.data(), src.size());
      flush = n < src.size() ? Z_FINISH : Z_NO_FLUSH;
      zs.next_in = reinterpret_cast<Bytef*>(src.data());
      zs.avail_in = static_cast<uInt>(n);
      do {
        zs.next_out = dst.data();
        zs.avail_out = static_cast<uInt>(dst.size());
        int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) throw EZCompressionError("zlib: compression failed");
        outStream.WriteBuffer(dst.data(), dst.size() - zs.avail_out);
      } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);
  } catch (...) {
    deflateEnd(&zs);
    throw;
  }
  deflateEnd(&zs);
}

void RawDeflateDeCompress(TStream& inStream, TStream& outStream) {
  uint64_t budget = DecompressedSizeLimit();
  Inflate(inStream, outStream, inStream.Position() > 0 ? gzip::RawWindowBits : gzip::ZLibWindowBits, budget);
}

bool zipStream(TStream& inStream, TStream& outStream, TCompressionLevel level, TZStreamType streamType) {
  inStream.SetPosition(0);
  outStream.SetPosition(0);
  std::string header;
  uint32_t check = 0, size = 0;
  if (streamType == TZStreamType::zsGZip) {
    check = crc32(&inStream, 0);
    size = static_cast<uint32_t>(inStream.Size());
    const char xfl = level == TCompressionLevel::clFastest ? 4 : level == TCompressionLevel::clMax ? 2 : 0;
    header = std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8);
    header += xfl;
    header += '\xFF';
  } else if (streamType == TZStreamType::zsZLib) {
    header = "\x78\x9C";
    check = adler32(1, &inStream, 0);
  }
  outStream.WriteString(header);
  outStream.Seek(0, TSeekOrigin::soEnd);
  RawDeflateCompress(inStream, outStream, level);
  outStream.Seek(0, TSeekOrigin::soEnd);
  std::string trailer;
  if (streamType == TZStreamType::zsGZip) {
    PutLE32(trailer, check);
    PutLE32(trailer, size);
  } else if (streamType == TZStreamType::zsZLib) {
    PutLE32(trailer, SwapEndian(check));  // big-endian on the wire
  }
  outStream.WriteString(trailer);
  outStream.SetPosition(0);
  return true;
}

bool unzipStream(TStream& inStream, TStream& outStream) {
  inStream.SetPosition(0);
  outStream.SetPosition(0);
  unsigned char head[4];
  inStream.ReadBuffer(head, 4);
  uint64_t budget = DecompressedSizeLimit();
  bool compared = false;
  if (head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08) {
    GZipMember(inStream, outStream, head, budget);
    // Further members (as gzip writes for concatenated files) follow on.
    // Other trailing bytes are ignored, as gzip does.
    while (inStream.Size() - inStream.Position() >= 3) {
      const int64_t at = inStream.Position();
      inStream.ReadBuffer(head, 3);
      if (!(head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08)) {
        inStream.SetPosition(at);
        break;
      }
      inStream.ReadBuffer(head + 3, 1);
      GZipMember(inStream, outStream, head, budget);
    }
    compared = true;
  } else if (head[0] == 0x78 && head[1] == 0x9C) {
    inStream.SetPosition(2);
    InflateResult r = Inflate(inStream, outStream, gzip::RawWindowBits, budget);
    unsigned char t[4];
    if (inStream.Read(t, 4) != 4) throw EZDecompressionError("zlib data ends before its Adler-32");
    uint32_t adler = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
    if (adler != r.adler) throw EZDecompressionError("zlib Adler-32 does not match the data");
    compared = true;
  } else {
    // Any other start: a zlib stream that zlib checks itself (header and Adler-32).
    inStream.SetPosition(0);
    Inflate(inStream, outStream, gzip::ZLibWindowBits, budget);
  }
  inStream.SetPosition(0);
  outStream.SetPosition(0);
  return compared;
}

}  // namespace vexa
