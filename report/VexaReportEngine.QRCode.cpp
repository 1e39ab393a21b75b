// QR codes of the report engine, encoded by zxing-cpp.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <exception>

#include "VexaReportEngine.hpp"

namespace vexa::report {

std::shared_ptr<TPicture> TPicture::FromQRCode(const std::string& AText, int AQuietZone) {
  if (AText.empty()) return nullptr;
  ZXing::BitMatrix modulos;
  try {
    // A requested size of 0 gives the code's own size: one pixel per module.
    modulos = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                  .setEncoding(ZXing::CharacterSet::UTF8)
                  .setMargin(std::max(AQuietZone, 0))
                  .encode(AText, 0, 0);
  } catch (const std::exception&) {
    // More data than the largest QR code holds.
    return nullptr;
  }
  const int w = modulos.width(), h = modulos.height();
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = modulos.get(x, y) ? 0x000000 : 0xFFFFFF;
  return FromPixels(w, h, pixels);
}

}  // namespace vexa::report
