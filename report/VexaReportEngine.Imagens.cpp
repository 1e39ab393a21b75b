// Pictures of the report engine: PNG through cairo (libpng), JPEG through libjpeg,
// both decoded from memory.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include "VexaReportEngine.Impl.hpp"

namespace vexa::report {

namespace {

// Together these bound a surface at 4 bytes a pixel to about 200 MB. 10000 x 5000 is exactly
// 50,000,000 and passes; 10000 x 5001 does not.
constexpr int64_t kMaxPixels = 50'000'000;
constexpr int kMaxSide = 32767;

// The sides are tested before the product, which at 32767 x 32767 stays far inside int64_t.
bool TamanhoAceito(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// The caller guarantees four bytes from at on. Each byte goes through unsigned char so that one
// above 0x7F is not sign-extended: 00 00 01 2C gives 300.
uint32_t BigEndian32(const std::string& s, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

struct LeitorPng {
  const std::string* Dados;
  size_t Pos = 0;
};

// Pos moves only after a full read, so it never passes the end and the subtraction cannot wrap. A
// truncated file ends in a read error, not a partial copy.
cairo_status_t LerPng(void* closure, unsigned char* data, unsigned int length) {
  auto* l = static_cast<LeitorPng*>(closure);
  if (l->Dados->size() - l->Pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, l->Dados->data() + l->Pos, length);
  l->Pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* DecodificarPng(const std::string& bytes) {
  // The size is in the IHDR chunk, right after the signature: checked before decoding.
  if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return nullptr;
  // Widened to int64_t, a size field with its top bit set stays a huge positive number and is
  // refused, instead of turning negative.
  if (!TamanhoAceito(BigEndian32(bytes, 16), BigEndian32(bytes, 20))) return nullptr;
  LeitorPng l{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(LerPng, &l);
  // cairo reports failure through an error surface, not a null pointer, hence the status check.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Padrao must stay the first member: SairJpeg casts libjpeg's pointer to it back to the whole
// struct to reach Salto.
struct ErroJpeg {
  jpeg_error_mgr Padrao;
  std::jmp_buf Salto;
};

// libjpeg's default handler ends the process. This one jumps back to the setjmp in
// DecodificarJpegBruto, which cleans up and returns null.
[[noreturn]] void SairJpeg(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErroJpeg*>(cinfo->err)->Salto, 1);
}

void SemMensagemJpeg(j_common_ptr) {}

// Only plain C objects live between setjmp and longjmp here.
cairo_surface_t* DecodificarJpegBruto(const unsigned char* dados, unsigned long tamanho) {
  jpeg_decompress_struct cinfo;
  ErroJpeg erro;
  cinfo.err = jpeg_std_error(&erro.Padrao);
  // Set after jpeg_std_error, which fills in every handler and would overwrite these.
  erro.Padrao.error_exit = SairJpeg;
  erro.Padrao.output_message = SemMensagemJpeg;
  // Volatile because both pointers change after setjmp; otherwise their values would be
  // indeterminate after the jump and the cleanup could not rely on them.
  cairo_surface_t* volatile superficie = nullptr;
  unsigned char* volatile linha = nullptr;
  if (setjmp(erro.Salto)) {
    jpeg_destroy_decompress(&cinfo);
    if (superficie) cairo_surface_destroy(superficie);
    std::free(linha);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, dados, tamanho);
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but not CMYK into RGB, so the loop below does that last step
  // itself.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (!TamanhoAceito(cinfo.output_width, cinfo.output_height)) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  const int w = static_cast<int>(cinfo.output_width);
  const int h = static_cast<int>(cinfo.output_height);
  superficie = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(superficie) != CAIRO_STATUS_SUCCESS) {
    jpeg_destroy_decompress(&cinfo);
    cairo_surface_destroy(superficie);
    return nullptr;
  }
  linha = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * cinfo.output_components));
  if (!linha) {
    jpeg_destroy_decompress(&cinfo);
    cairo_surface_destroy(superficie);
    return nullptr;
  }
  cairo_surface_flush(superficie);
  unsigned char* destino = cairo_image_surface_get_data(superficie);
  const int passo = cairo_image_surface_get_stride(superficie);
  // Adobe CMYK JPEGs store the inks inverted.
  const bool invertido = cmyk && cinfo.saw_Adobe_marker;
  // jpeg_read_scanlines advances output_scanline, so the row number is taken before the call.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW linhas[1] = {linha};
    const int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, linhas, 1);
    auto* px = reinterpret_cast<uint32_t*>(destino + static_cast<size_t>(y) * passo);
    for (int x = 0; x < w; ++x) {
      uint32_t r, g, b;
      if (cmyk) {
        const unsigned char* p = linha + x * 4;
        uint32_t c = p[0], m = p[1], yy = p[2], k = p[3];
        // Both variants end up as 255 for no ink and 0 for full ink.
        if (!invertido) {
          c = 255 - c;
          m = 255 - m;
          yy = 255 - yy;
          k = 255 - k;
        }
        // Black scales each channel: c = 128 with k = 255 gives r = 128, and k = 0 gives black
        // whatever the colour.
        r = c * k / 255;
        g = m * k / 255;
        b = yy * k / 255;
      } else {
        const unsigned char* p = linha + x * 3;
        r = p[0];
        g = p[1];
        b = p[2];
      }
      px[x] = (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(superficie);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(linha);
  return superficie;
}

cairo_surface_t* DecodificarJpeg(const std::string& bytes) {
  cairo_surface_t* s =
      DecodificarJpegBruto(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (!s) return nullptr;
  // The PDF embeds the JPEG bytes themselves instead of the decoded pixels.
  auto* copia = static_cast<unsigned char*>(std::malloc(bytes.size()));
  if (copia) {
    std::memcpy(copia, bytes.data(), bytes.size());
    // On success the surface owns the copy and frees it when destroyed; on failure it is still
    // ours to free. Without the copy the picture still draws from its pixels.
    if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, copia, bytes.size(), std::free, copia) !=
        CAIRO_STATUS_SUCCESS)
      std::free(copia);
  }
  return s;
}

}  // namespace

TPicture::TPicture(std::unique_ptr<Impl> AImpl) : FImpl(std::move(AImpl)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
TPicture::~TPicture() = default;

int TPicture::Width() const { return cairo_image_surface_get_width(FImpl->Surface); }
int TPicture::Height() const { return cairo_image_surface_get_height(FImpl->Surface); }

// The format is told by the leading bytes, not by a file name. Unknown, refused or undecodable
// data gives null.
std::shared_ptr<TPicture> TPicture::FromBytes(const std::string& ABytes) {
  cairo_surface_t* s = nullptr;
  if (ABytes.size() >= 8 && ABytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
    s = DecodificarPng(ABytes);
  else if (ABytes.size() >= 3 && ABytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
    s = DecodificarJpeg(ABytes);
  if (!s) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->Surface = s;
  return std::shared_ptr<TPicture>(new TPicture(std::move(impl)));
}

std::shared_ptr<TPicture> TPicture::FromFile(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) return nullptr;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromBytes(bytes);
}

// Takes one 0xRRGGBB value per pixel, row by row from the top, and refuses a vector whose length
// is not exactly width times height.
std::shared_ptr<TPicture> TPicture::FromPixels(int AWidth, int AHeight, const std::vector<uint32_t>& ARGB) {
  if (!TamanhoAceito(AWidth, AHeight) || ARGB.size() != static_cast<size_t>(AWidth) * AHeight) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, AWidth, AHeight);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* dados = cairo_image_surface_get_data(s);
  const int passo = cairo_image_surface_get_stride(s);
  // Copied row by row because cairo sets the stride in bytes, while the source rows are packed.
  for (int y = 0; y < AHeight; ++y)
    std::memcpy(dados + static_cast<size_t>(y) * passo, ARGB.data() + static_cast<size_t>(y) * AWidth,
                static_cast<size_t>(AWidth) * 4);
  cairo_surface_mark_dirty(s);
  auto impl = std::make_unique<Impl>();
  impl->Surface = s;
  return std::shared_ptr<TPicture>(new TPicture(std::move(impl)));
}

// A failed load also clears the picture held before.
bool TImage::LoadFromBytes(const std::string& ABytes) {
  Picture = TPicture::FromBytes(ABytes);
  return Picture != nullptr;
}

bool TImage::LoadFromFile(const std::string& AFileName) {
  Picture = TPicture::FromFile(AFileName);
  return Picture != nullptr;
}

}  // namespace vexa::report
