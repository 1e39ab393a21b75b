/*
 * Checks compression and decompression of gzip, zlib and zip data, in memory and through streams,
 * along with the checksums behind them. Most tests build input with GZipCompress or zipStream,
 * take it back through DeCompress or unzipStream, and compare both the bytes and the exception
 * type raised for damaged input. Expected values come from fixed byte strings, the gzip tool,
 * Python's zipfile and zlib itself, so an error shared by the compressor and the decompressor
 * still shows. The decompressed size limit is state shared between tests, so the test that changes
 * it must put it back.
 */
#include "GZIPUtils.hpp"
#include "VexaCompress.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {
namespace QUORVANE_UNIDADE {

using namespace vexa;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Reads bytes as unsigned char so that values from 80 up give a valid table index. Byte 1F becomes
// d[1] and d[15], "1F", and a space goes before each byte but the first.
std::string Hex(std::string_view s) {
  static const char* d = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : s) {
    if (!r.empty()) r += ' ';
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}

// Gives the same n bytes on each run, because the generator starts from a fixed seed and its
// unsigned arithmetic wraps. The raw top byte added after each line makes the text less regular
// and can be any value, NUL included. The final resize may cut a line or a two-byte character in
// half.
std::string SampleText(size_t n) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += "<Nfse numero=\"" + std::to_string(x % 1000) + "\">Serviço</Nfse>\n";
    s += static_cast<char>(x >> 24);
  }
  s.resize(n);
  return s;
}

// Resets the size limit when a test ends.
struct LimitGuard {
  // Read when the guard is constructed, so the guard must be declared before the test changes the
  // limit.
  uint64_t saved = DecompressedSizeLimit();
  ~LimitGuard() { SetDecompressedSizeLimit(saved); }
};

}  // namespace

TEST(Compress, GZipFramingIsExact) {
  // Ten header bytes, then 03 00 as the empty deflate block, then four zero bytes of CRC-32 and
  // four of length.
  EXPECT_EQ(Hex(GZipCompress(std::string_view(""))), "1F 8B 08 00 00 00 00 00 00 FF 03 00 00 00 00 00 00 00 00 00");
  std::string abc = GZipCompress(std::string_view("abc"));
  EXPECT_EQ(Hex(abc.substr(0, 10)), "1F 8B 08 00 00 00 00 00 00 FF");
  // The trailer is little-endian: CRC-32 0x352441C2 appears as C2 41 24 35, and length 3 as 03 00
  // 00 00.
  EXPECT_EQ(Hex(abc.substr(abc.size() - 8)), "C2 41 24 35 03 00 00 00");
  EXPECT_EQ(DeCompress(std::string_view(abc)), "abc");
  TMemoryStream in{abc}, out;
  EXPECT_TRUE(unzipStream(in, out));
  EXPECT_EQ(out.DataString(), "abc");
  // The output stream comes back rewound, so a caller can read it at once.
  EXPECT_EQ(out.Position(), 0);

  // XFL follows the level.
  for (auto [level, xfl] : {std::pair{TCompressionLevel::clFastest, 4}, {TCompressionLevel::clMax, 2},
                            {TCompressionLevel::clNone, 0}}) {
    TMemoryStream src{std::string("data")}, dst;
    EXPECT_TRUE(zipStream(src, dst, level, TZStreamType::zsGZip));
    EXPECT_EQ(static_cast<uint8_t>(dst.DataString()[8]), xfl);
    EXPECT_EQ(DeCompress(dst), "data");
  }
}

TEST(Compress, InteroperatesWithTheGzipTool) {
  TempDir dir;
  const std::string text = SampleText(300000);
  WriteFile(dir / "ours.gz", GZipCompress(std::string_view(text)));
  std::string out;
  // A shell command that fails must stop the test here, or the next check would compare against a
  // missing or partial file.
  ASSERT_EQ(RunCommand("gzip -dc '" + (dir / "ours.gz").string() + "' > '" + (dir / "ours.txt").string() + "'", &out), 0)
      << out;
  EXPECT_EQ(ReadFile(dir / "ours.txt"), text);

  WriteFile(dir / "theirs.txt", text);
  ASSERT_EQ(RunCommand("gzip -n -c '" + (dir / "theirs.txt").string() + "' > '" + (dir / "n.gz").string() + "'", &out), 0);
  // -N stores the original file name in the header and -n leaves it out, so the two files cover a
  // header with an optional field and one without.
  ASSERT_EQ(RunCommand("gzip -N -9 -c '" + (dir / "theirs.txt").string() + "' > '" + (dir / "name.gz").string() + "'", &out), 0);
  EXPECT_EQ(DeCompress(std::string_view(ReadFile(dir / "n.gz"))), text);
  const std::string named = ReadFile(dir / "name.gz");
  EXPECT_EQ(named[3] & FNAME, FNAME);
  EXPECT_EQ(DeCompress(std::string_view(named)), text);

  // Two members one after the other (cat a.gz b.gz) give both texts.
  const std::string one = GZipCompress(std::string_view("one,")), two = GZipCompress(std::string_view("two"));
  EXPECT_EQ(DeCompress(one + two), "one,two");
  EXPECT_EQ(DeCompress(one + std::string("\0\0junk", 6)), "one,");  // other trailing bytes ignored
  // A second member that is cut short is not passed over.
  EXPECT_THROW(DeCompress(one + two.substr(0, 12)), EZDecompressionError);
  // Twelve bytes hold the second member's whole header and two bytes of data, so inflating fails.
  // Six bytes end inside the ten-byte header, which is a read error instead.
  EXPECT_THROW(DeCompress(one + two.substr(0, 6)), EReadError);
}

TEST(Compress, OptionalGZipHeaderFieldsAreSkipped) {
  const std::string plain = GZipCompress(std::string_view("conteúdo"));
  // Everything after the fixed ten-byte header, that is the deflate data and the trailer, so
  // optional fields can be put in between.
  const std::string body = plain.substr(10);
  for (int flags = 0; flags < 32; flags += 2) {  // FTEXT ignored; every mix of the other four
    std::string m = plain.substr(0, 10);
    m[3] = static_cast<char>(flags | 1);
    // The fields must be appended in the order the gzip format fixes: extra, name, comment, header
    // CRC. The extra field starts with its little-endian length, 03 00 for "xyz". The explicit
    // count 5 keeps the NUL, which would otherwise end the literal.
    if (flags & FEXTRA) m += std::string("\x03\x00xyz", 5);
    if (flags & FNAME) m += std::string("nota.xml\0", 9);
    if (flags & FCOMMENT) m += std::string("comment\0", 8);
    if (flags & FHCRC) m += "\xDE\xAD";  // wrong header CRC: not checked
    m += body;
    EXPECT_EQ(DeCompress(std::string_view(m)), "conteúdo") << flags;
  }
  std::string cut = plain.substr(0, 10);
  // The name is announced but no NUL ends it, so the search for its end runs out of data.
  cut[3] = FNAME;
  cut += "no-terminator";
  EXPECT_THROW(DeCompress(std::string_view(cut)), EReadError);
  EXPECT_THROW(DeCompress(std::string_view(plain.substr(0, 7))), EReadError);
}

TEST(Compress, CorruptedDataRaisesInsteadOfPassingAsGood) {
  const std::string text = SampleText(5000);
  const std::string good = GZipCompress(std::string_view(text));
  std::string badCrc = good;
  // The last eight bytes are the CRC and then the length. This flips a bit in the first CRC byte;
  // the change to the last byte below alters the stated length by 16777216.
  badCrc[good.size() - 8] ^= 0x01;
  std::string badSize = good;
  badSize[good.size() - 1] ^= 0x01;
  std::string badData = good;
  badData[good.size() / 2] ^= 0x55;
  // The three cuts lose the length field, half of the member, and all but two bytes after the
  // header.
  const std::string cases[] = {badCrc, badSize, badData, good.substr(0, good.size() - 4), good.substr(0, good.size() / 2),
                               good.substr(0, 12)};
  for (const auto& c : cases) {
    EXPECT_THROW(DeCompress(std::string_view(c)), EZDecompressionError) << c.size();
    TMemoryStream in{c}, out;
    EXPECT_THROW(unzipStream(in, out), EZDecompressionError);
  }
}

TEST(Compress, ZLibStreams) {
  const std::string text = SampleText(70000);
  TMemoryStream src{text}, framed;
  zipStream(src, framed, TCompressionLevel::clDefault, TZStreamType::zsZLib);
  const std::string z = framed.DataString();
  EXPECT_EQ(Hex(z.substr(0, 2)), "78 9C");
  uint32_t adler = Adler32Of(text);
  // The zlib trailer holds the Adler-32 high byte first, the reverse of the gzip trailer's order.
  EXPECT_EQ(Hex(z.substr(z.size() - 4)), Hex(std::string{char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)}));
  EXPECT_EQ(DetectCompressType(framed), TCompressType::ctZLib);
  TMemoryStream out;
  EXPECT_TRUE(unzipStream(framed, out));
  EXPECT_EQ(out.DataString(), text);
  std::string bad = z;
  bad.back() ^= 1;
  EXPECT_THROW(DeCompress(std::string_view(bad)), EZDecompressionError);

  // zlib's own stream at the maximum level starts 78 DA: unknown framing, inflated
  // and checked by zlib, false at stream level.
  TMemoryStream src2{text}, own;
  zipStream(src2, own, TCompressionLevel::clMax, TZStreamType::zsNo);
  EXPECT_EQ(Hex(own.DataString().substr(0, 2)), "78 DA");
  EXPECT_EQ(DetectCompressType(own), TCompressType::ctUnknown);
  TMemoryStream out2;
  EXPECT_FALSE(unzipStream(own, out2));
  EXPECT_EQ(out2.DataString(), text);
  std::string badOwn = own.DataString();
  badOwn.back() ^= 1;
  EXPECT_THROW(DeCompress(std::string_view(badOwn)), EZDecompressionError);
  EXPECT_THROW(DeCompress(std::string_view(own.DataString().substr(0, 100))), EZDecompressionError);

  // The gzip signature is right but the method byte is 9 instead of 8 for deflate, so this is a
  // decompression error and not unknown data.
  EXPECT_THROW(DeCompress(std::string_view("\x1F\x8B\x09\x00rest-of-it", 14)), EZDecompressionError);
  EXPECT_THROW(DeCompress(std::string_view("abc")), EReadError);
  EXPECT_THROW(DeCompress(std::string_view("")), EReadError);
}

TEST(Compress, DetectionKeepsThePosition) {
  TMemoryStream s{GZipCompress(std::string_view("x"))};
  // Offset 5 is past the signature, so a correct answer shows that detection looks at the start of
  // the stream, not at the position.
  s.SetPosition(5);
  EXPECT_EQ(DetectCompressType(s), TCompressType::ctGZip);
  EXPECT_EQ(s.Position(), 5);
  TMemoryStream zip{std::string("PK\x03\x04....", 8)};
  EXPECT_EQ(DetectCompressType(zip), TCompressType::ctZipFile);
  TMemoryStream shortOne{std::string("PK")};
  shortOne.SetPosition(1);
  EXPECT_THROW(DetectCompressType(shortOne), EReadError);
  // The position is restored even when detection raises.
  EXPECT_EQ(shortOne.Position(), 1);
}

TEST(Compress, SizeLimit) {
  LimitGuard guard;
  const std::string text(10000, 'a');
  const std::string gz = GZipCompress(std::string_view(text));
  SetDecompressedSizeLimit(9999);
  EXPECT_THROW(DeCompress(std::string_view(gz)), EZDecompressionError);
  // The limit is inclusive: 10000 bytes pass at 10000 and fail at 9999.
  SetDecompressedSizeLimit(10000);
  EXPECT_EQ(DeCompress(std::string_view(gz)), text);
  EXPECT_EQ(DecompressedSizeLimit(), 10000u);
}

TEST(Compress, Checksums) {
  TMemoryStream s{std::string("abc")};
  EXPECT_EQ(adler32(1, &s, 0), 0x024D0127u);
  // The cast selects the stream overload, since zlib's adler32 also takes a pointer in that place.
  // A null stream gives back the starting value.
  EXPECT_EQ(adler32(1, static_cast<TStream*>(nullptr), 0), 1u);
  EXPECT_EQ(SwapEndian(0x11223344u), 0x44332211u);
  TMemoryStream check{std::string("123456789")};
  EXPECT_EQ(crc32(&check, 0), 0xCBF43926u);
  EXPECT_EQ(crc16(&check, 0), 0x6F91u);  // CRC-16/MCRF4XX check value
  EXPECT_EQ(crc32(nullptr), 0u);
  EXPECT_EQ(crc16(nullptr), 0u);
  // From the position, up to an absolute offset; the position comes back.
  check.SetPosition(2);
  EXPECT_EQ(crc32(&check, 5), Crc32Of("345"));
  // The last argument is a byte count here, while for crc32 it is an end offset: from position 2,
  // count 3 and end 5 both cover "345".
  EXPECT_EQ(adler32(1, &check, 3), Adler32Of("345"));
  EXPECT_EQ(check.Position(), 2);
  // Over many reduction blocks of the worst-case byte, against zlib's own sums.
  std::string big(100000, '\xFF');
  big += SampleText(50000);
  const auto* p = reinterpret_cast<const Bytef*>(big.data());
  EXPECT_EQ(Adler32Of(big), ::adler32(1, p, static_cast<uInt>(big.size())));
  EXPECT_EQ(Crc32Of(big), ::crc32(0, p, static_cast<uInt>(big.size())));
  // A sum can be continued by passing the first part's result as the start value for the rest.
  EXPECT_EQ(Adler32Of(big), Adler32Of(big.substr(50000), Adler32Of(big.substr(0, 50000))));
}

TEST(Compress, ZipArchiveGivesItsFirstEntry) {
  TempDir dir;
  const std::string script =
      "import zipfile,sys\n"
      "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
      "  z.writestr('first.xml','<a>primeiro ' + 'x'*5000 + '</a>')\n"
      "  z.writestr('second.xml','<b/>')\n"
      "with zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_STORED) as z:\n"
      "  z.writestr('only.txt','stored bytes')\n"
      "zipfile.ZipFile(sys.argv[3],'w').close()\n";
  WriteFile(dir / "mk.py", script);
  std::string out;
  ASSERT_EQ(RunCommand(testsupport::PythonShell() + " '" + (dir / "mk.py").string() + "' '" + (dir / "d.zip").string() +
                           "' '" + (dir / "s.zip").string() + "' '" + (dir / "e.zip").string() + "'",
                       &out),
            0)
      << out;
  EXPECT_EQ(DeCompress(std::string_view(ReadFile(dir / "d.zip"))), "<a>primeiro " + std::string(5000, 'x') + "</a>");
  EXPECT_EQ(DeCompress(std::string_view(ReadFile(dir / "s.zip"))), "stored bytes");
  // An archive with no entries is well formed but has nothing to give, so it raises.
  TMemoryStream empty{ReadFile(dir / "e.zip")}, sink;
  EXPECT_THROW(ZipFileDeCompress(empty, sink), EZipFileError);
  TMemoryStream notZip{std::string("PK\x03\x04 but nothing else", 21)};
  EXPECT_THROW(DeCompress(notZip), EZipFileError);
  // Stored entries are not compressed, so the text can be found and changed in place. The archive
  // structure stays intact and the entry's checksum has to reveal the change.
  std::string corrupted = ReadFile(dir / "s.zip");
  size_t at = corrupted.find("stored bytes");
  ASSERT_NE(at, std::string::npos);
  corrupted[at] = 'S';
  EXPECT_THROW(DeCompress(std::string_view(corrupted)), EZDecompressionError);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
