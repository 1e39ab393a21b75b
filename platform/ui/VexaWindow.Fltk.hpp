// The graphic form of the program's window (FLTK): caption "Quorvane", 971 x 435 pixels
// at the centre of the screen, a bold banner 48 pixels high on top and a read-only,
// scrolling log filling the rest, its long lines wrapped; message dialogs are modal, with
// the error icon, centred over the window, their text wrapped so that they fit a
// 1024 x 768 screen.
#pragma once

#include <memory>

#include "VexaWindow.hpp"

namespace vexa::platform {

// True when a display can be opened (DISPLAY names a reachable X server).
bool DisplayAvailable();

// The graphic window, or nullptr when no display can be opened.
std::unique_ptr<IVexaWindow> CreateFltkWindow();

// Graphic window when a display is available and AConsole is false; the console form
// (writing to std::cout / std::cerr, waiting through ASleeper) otherwise.
std::unique_ptr<IVexaWindow> CreateMainWindow(bool AConsole, IVexaSleeper& ASleeper);

}  // namespace vexa::platform
