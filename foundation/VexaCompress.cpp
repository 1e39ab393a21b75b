/*
 * Picks a decompressor from the leading bytes of the input and unpacks the first entry of a zip
 * archive itself, leaving the other formats to unzipStream. String overloads wrap their bytes in a
 * memory stream; the one-stream overloads rewind it and call the two-stream forms. Those do not
 * rewind an input that is not a zip archive.
 */
#include "VexaCompress.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexa {

namespace {

// The uint8_t casts keep bytes from 0x80 up from being sign-extended where char is signed; bytes
// 50 4B read as 0x4B50. The caller checks the bounds first.
uint16_t LE16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}
uint32_t LE32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

}  // namespace

TCompressType DetectCompressType(TStream& AStream) {
  const int64_t saved = AStream.Position();
  unsigned char h[4];
  AStream.SetPosition(0);
  try {
    AStream.ReadBuffer(h, 4);
  } catch (...) {
    AStream.SetPosition(saved);
    throw;
  }
  AStream.SetPosition(saved);
  if (h[0] == 0x1F && h[1] == 0x8B && h[2] == 0x08) return TCompressType::ctGZip;
  // Other zlib headers, such as 78 DA, give ctUnknown, which DeCompress sends to unzipStream just
  // the same.
  if (h[0] == 0x78 && h[1] == 0x9C) return TCompressType::ctZLib;
  if (h[0] == 0x50 && h[1] == 0x4B && h[2] == 0x03 && h[3] == 0x04) return TCompressType::ctZipFile;
  return TCompressType::ctUnknown;
}

bool DeCompress(TStream& inStream, TStream& outStream) {
  if (DetectCompressType(inStream) == TCompressType::ctZipFile) return ZipFileDeCompress(inStream, outStream);
  return unzipStream(inStream, outStream);
}

std::string DeCompress(TStream& AStream) {
  AStream.SetPosition(0);
  TMemoryStream out;
  DeCompress(AStream, out);
  return out.DataString();
}

std::string DeCompress(std::string_view ABinaryString) {
  TMemoryStream in{std::string(ABinaryString)};
  return DeCompress(in);
}

bool GZipCompress(TStream& inStream, TStream& outStream) {
  return zipStream(inStream, outStream, TCompressionLevel::clDefault, TZStreamType::zsGZip);
}

std::string GZipCompress(TStream& AStream) {
  AStream.SetPosition(0);
  TMemoryStream out;
  GZipCompress(AStream, out);
  return out.DataString();
}

std::string GZipCompress(std::string_view ABinaryString) {
  TMemoryStream in{std::string(ABinaryString)};
  return GZipCompress(in);
}

// The archive is read from its end: the end-of-central-directory record gives the
// central directory, whose first record gives entry 0 and its local header.
bool ZipFileDeCompress(TStream& inStream, TStream& outStream) {
  inStream.SetPosition(0);
  const std::string zip = inStream.ReadRest();
  inStream.SetPosition(0);
  const size_t eocdMin = 22;
  if (zip.size() < eocdMin) throw EZipFileError("Zip archive is invalid");
  size_t eocd = std::string::npos;
  // The 22-byte record may be followed by a comment of up to 65535 bytes, which sets how far back
  // to look. In 100000 bytes the scan runs from 99978 down to 34443, and the match nearest the end
  // wins.
  const size_t lowest = zip.size() > eocdMin + 65535 ? zip.size() - eocdMin - 65535 : 0;
  for (size_t p = zip.size() - eocdMin + 1; p-- > lowest;)
    if (LE32(zip, p) == 0x06054B50u) {
      eocd = p;
      break;
    }
  if (eocd == std::string::npos) throw EZipFileError("Zip archive is invalid");
  const uint16_t entries = LE16(zip, eocd + 10);
  const uint32_t cdOffset = LE32(zip, eocd + 16);
  if (entries == 0) throw EZipFileError("Zip archive has no entries");
  if (entries == 0xFFFF || cdOffset == 0xFFFFFFFFu) throw EZipFileError("Zip64 archives are not supported");
  // 46 bytes is the fixed part of a central directory record, so this one check covers every field
  // read from it below.
  if (size_t(cdOffset) + 46 > zip.size() || LE32(zip, cdOffset) != 0x02014B50u)
    throw EZipFileError("Zip archive is invalid");
  const uint16_t flags = LE16(zip, cdOffset + 8);
  const uint16_t method = LE16(zip, cdOffset + 10);
  const uint32_t crc = LE32(zip, cdOffset + 16);
  // The sizes come from the central record because a local header may hold zeros when the archive
  // was written as a stream.
  const uint32_t compSize = LE32(zip, cdOffset + 20);
  const uint32_t size = LE32(zip, cdOffset + 24);
  const uint32_t local = LE32(zip, cdOffset + 42);
  if (flags & 1) throw EZipFileError("Encrypted zip entries are not supported");
  if (compSize == 0xFFFFFFFFu || size == 0xFFFFFFFFu || local == 0xFFFFFFFFu)
    throw EZipFileError("Zip64 archives are not supported");
  if (size_t(local) + 30 > zip.size() || LE32(zip, local) != 0x04034B50u) throw EZipFileError("Zip archive is invalid");
  // The name and extra lengths are read from the local header, since its extra field may differ in
  // length from the central one. A header at 0 with a 5-byte name and no extra field puts the data
  // at 35.
  const size_t data = size_t(local) + 30 + LE16(zip, local + 26) + LE16(zip, local + 28);
  if (data + compSize > zip.size()) throw EZipFileError("Zip archive is invalid");
  if (size > DecompressedSizeLimit())
    throw EZDecompressionError("Decompressed data exceeds the limit of " + std::to_string(DecompressedSizeLimit()) +
                               " bytes");

  std::string bytes;
  if (method == 0) {
    bytes = zip.substr(data, compSize);
  } else if (method == 8) {
    // A leading byte keeps the position past 0, so raw deflate is inflated.
    TMemoryStream raw{std::string(1, '\0') + zip.substr(data, compSize)};
    raw.SetPosition(1);
    TMemoryStream out;
    RawDeflateDeCompress(raw, out);
    bytes = out.DataString();
  } else {
    throw EZipFileError("Zip compression method " + std::to_string(method) + " is not supported");
  }
  if (bytes.size() != size || Crc32Of(bytes) != crc)
    throw EZDecompressionError("Zip entry does not match its CRC-32 or size");
  // Writing starts only after the size and CRC-32 match, so a bad entry leaves the output
  // untouched. 2.5 MiB go out as 1, 1 and 0.5 MiB; an empty entry writes nothing.
  for (size_t at = 0; at < bytes.size(); at += 1 << 20)
    outStream.WriteBuffer(bytes.data() + at, std::min<size_t>(bytes.size() - at, 1 << 20));
  return true;
}

}  // namespace vexa
