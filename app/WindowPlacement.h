#pragma once
// Moves a window's placement between a top-level widget and the placement
// store's plain record. Threading: user-interface thread.

#include "app/IniStorage.h"

class QWidget;

namespace typoscope {

// The window's state and normal rectangle (client area) now; a window hidden
// in the tray counts as minimised.
FormPlacement capturePlacement(const QWidget &window, int backgroundIndex, int foregroundIndex);

// Gives the window its stored normal rectangle, cut to the free area of the
// screen it is on (or of the primary screen when none shows it) and moved
// inside it, then its maximised or normal state. A window
// stored minimised comes back normal (or maximised when it was maximised
// before), never out of reach.
void applyPlacement(QWidget &window, const FormPlacement &placement);

} // namespace typoscope
