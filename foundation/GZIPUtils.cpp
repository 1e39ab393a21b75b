#include "GZIPUtils.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

namespace {

std::atomic<uint64_t> gSizeLimit{gzip::DefaultDecompressedSizeLimit};

constexpr size_t kPiece = 1 << 20;

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>(0x8408 ^ (c >> 1)) : static_cast<uint16_t>(c >> 1);
    t[i] = c;
  }
  return t;
}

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

// The bytes of a memory stream from its position to its end, without a copy; false for
// a stream of another kind.
bool BytesEmMemoria(TStream& s, std::string_view& ABytes) {
  const auto* m = dynamic_cast<const TMemoryStream*>(&s);
  if (!m) return false;
  const std::string& d = m->DataString();
  const size_t pos = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(s.Position(), 0), m->Size()));
  ABytes = std::string_view(d).substr(pos);
  return true;
}

// A buffer of n bytes that is about to be overwritten: not filled first.
std::unique_ptr<unsigned char[]> Buffer(size_t n) { return std::unique_ptr<unsigned char[]>(new unsigned char[n]); }

// Reads a stream from its position in pieces (a memory stream in place), restoring the
// position; `limit` is the number of bytes to visit.
template <class F>
void VisitStream(TStream& s, int64_t limit, F&& f) {
  if (limit <= 0) return;
  if (std::string_view bytes; BytesEmMemoria(s, bytes)) {
    f(bytes.substr(0, static_cast<size_t>(std::min<int64_t>(limit, static_cast<int64_t>(bytes.size())))));
    return;
  }
  int64_t saved = s.Position();
  const size_t tamanho = static_cast<size_t>(std::min<int64_t>(limit, int64_t(kPiece)));
  auto buf = Buffer(tamanho);
  int64_t left = limit;
  while (left > 0) {
    size_t n = s.Read(buf.get(), static_cast<size_t>(std::min<int64_t>(left, int64_t(tamanho))));
    if (n == 0) break;
    f(std::string_view(reinterpret_cast<const char*>(buf.get()), n));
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
  std::string copia;
  std::string_view src;
  if (!BytesEmMemoria(in, src)) {
    copia = in.ReadRest();
    src = copia;
  }
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) throw EZDecompressionError("zlib: cannot start inflation");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(src.data()));
  zs.avail_in = static_cast<uInt>(std::min<size_t>(src.size(), UINT32_MAX));
  constexpr size_t kSaida = 65535;
  const auto buf = Buffer(kSaida);
  InflateResult r;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = buf.get();
    zs.avail_out = static_cast<uInt>(kSaida);
    rc = inflate(&zs, Z_NO_FLUSH);
    size_t produced = kSaida - zs.avail_out;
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
      std::string_view piece(reinterpret_cast<const char*>(buf.get()), produced);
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
  return static_cast<uint32_t>(
      ::crc32_z(crc, reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<z_size_t>(Bytes.size())));
}

uint32_t Adler32Of(std::string_view Bytes, uint32_t adler) {
  return static_cast<uint32_t>(
      ::adler32_z(adler, reinterpret_cast<const Bytef*>(Bytes.data()), static_cast<z_size_t>(Bytes.size())));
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

namespace {

// zlib's compression state (some 256 KiB at memory level 8, its window and hash tables)
// costs more to allocate and set up than compressing a small document does: each thread
// keeps one per level and framing and resets it for the next document. A compression
// begun while the thread's state is in use (a stream that compresses while written to)
// gets a state of its own.
class TCompressores {
public:
  ~TCompressores() {
    for (TEstado& e : FEstados)
      if (e.Iniciado) deflateEnd(&e.Z);
  }
  // A reset state for the level and window bits; Liberar gives it back.
  z_stream* Obter(int ANivel, int ABits) {
    TEstado& e = FEstados[static_cast<size_t>(ANivel + 1) * 2 + (ABits < 0 ? 1 : 0)];
    if (e.EmUso) return nullptr;
    if (!e.Iniciado) {
      if (deflateInit2(&e.Z, ANivel, Z_DEFLATED, ABits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
      e.Iniciado = true;
    } else if (deflateReset(&e.Z) != Z_OK) {
      return nullptr;
    }
    e.EmUso = true;
    return &e.Z;
  }
  void Liberar(z_stream* AZ) {
    for (TEstado& e : FEstados)
      if (&e.Z == AZ) e.EmUso = false;
  }

private:
  struct TEstado {
    z_stream Z{};
    bool Iniciado = false;
    bool EmUso = false;
  };
  // Levels -1 (zlib's default) to 9, zlib or raw framing.
  std::array<TEstado, 22> FEstados;
};

thread_local TCompressores tCompressores;

// The compression state of one RawDeflateCompress: the thread's, or one of its own.
class TCompressao {
public:
  TCompressao(int ANivel, int ABits) : FZ(tCompressores.Obter(ANivel, ABits)) {
    if (FZ) return;
    FZ = &FProprio;
    if (deflateInit2(&FProprio, ANivel, Z_DEFLATED, ABits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      FZ = nullptr;
      throw EZCompressionError("zlib: cannot start compression");
    }
  }
  ~TCompressao() {
    if (FZ == &FProprio)
      deflateEnd(&FProprio);
    else if (FZ)
      tCompressores.Liberar(FZ);
  }
  TCompressao(const TCompressao&) = delete;
  TCompressao& operator=(const TCompressao&) = delete;
  z_stream& Z() { return *FZ; }

private:
  z_stream FProprio{};
  z_stream* FZ;
};

}  // namespace

// The input is handed to zlib in place when it is a memory stream, else read in pieces
// of up to 1 MiB; the output buffer is what deflate can need for one such piece
// (deflateBound), so a small document is compressed in one call. Neither buffer is
// filled before zlib writes it.
void RawDeflateCompress(TStream& inStream, TStream& outStream, TCompressionLevel level) {
  const int bits = outStream.Size() > 0 ? gzip::RawWindowBits : gzip::ZLibWindowBits;
  TCompressao compressao(ZLevel(level), bits);
  z_stream& zs = compressao.Z();
  std::string_view memoria;
  const bool emMemoria = BytesEmMemoria(inStream, memoria);
  const int64_t resto = emMemoria ? static_cast<int64_t>(memoria.size()) : inStream.Size() - inStream.Position();
  const size_t peca = static_cast<size_t>(std::clamp<int64_t>(resto, 1, int64_t(kPiece)));
  const size_t tamSaida = deflateBound(&zs, static_cast<uLong>(peca));
  const auto dst = Buffer(tamSaida);
  std::unique_ptr<unsigned char[]> src;
  int flush = Z_NO_FLUSH;
  do {
    size_t n;
    if (emMemoria) {
      n = std::min(memoria.size(), kPiece);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(memoria.data()));
      memoria.remove_prefix(n);
      flush = memoria.empty() ? Z_FINISH : Z_NO_FLUSH;
    } else {
      if (!src) src = Buffer(peca);
      n = inStream.Read(src.get(), peca);
      zs.next_in = src.get();
      flush = n < peca ? Z_FINISH : Z_NO_FLUSH;
    }
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = dst.get();
      zs.avail_out = static_cast<uInt>(tamSaida);
      if (deflate(&zs, flush) == Z_STREAM_ERROR) throw EZCompressionError("zlib: compression failed");
      outStream.WriteBuffer(dst.get(), tamSaida - zs.avail_out);
    } while (zs.avail_out == 0);
  } while (flush != Z_FINISH);
  // Read to its end, as a stream read in pieces is left.
  if (emMemoria) inStream.SetPosition(inStream.Size());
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
