// What the engine's units share inside the report layer (cairo types); not for
// callers of the engine.
#pragma once

#include <cairo.h>

#include "VexaReportEngine.hpp"

namespace vexa::report {

struct TPicture::Impl {
  // An image surface (RGB24 or ARGB32); a JPEG keeps its own bytes attached so the
  // PDF embeds it as it came.
  cairo_surface_t* Surface = nullptr;
  ~Impl() {
    if (Surface) cairo_surface_destroy(Surface);
  }
};

}  // namespace vexa::report
