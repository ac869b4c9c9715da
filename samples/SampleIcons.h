#pragma once
// The nine 16 by 16 pictures in front of each sample entry, drawn in code so
// they stay crisp at any device pixel ratio. Threading: user-interface thread.

#include <QImage>

namespace typoscope {

inline constexpr int kSampleIconCount = 9;

// The picture for an icon index (0 to 8) at the given device pixel ratio;
// an index out of range gives the "failed to load" picture.
QImage sampleIcon(int index, qreal devicePixelRatio);

} // namespace typoscope
