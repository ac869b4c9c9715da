#pragma once
// The pixels a raster paint lands in, for drawing that is read back from
// them or stands in for what the toolkit would draw there. Threading:
// user-interface thread.

#include <QRect>

class QImage;
class QPainter;

namespace typoscope {

// The image painter draws into, and area's place in it (device pixels), when
// what is painted at area can be read back exactly as it shows: 32-bit pixels
// drawn by the raster engine, a whole pixel ratio, no transformation but a
// shift by whole pixels, and all of area inside the image and inside what
// this paint may change. nullptr otherwise.
const QImage *windowPixels(QPainter &painter, const QRect &area, QRect &place);

} // namespace typoscope
