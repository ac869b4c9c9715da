#pragma once
// The font files the benchmarks draw (fixtures made here, and every font of
// /usr/share/fonts) and the baseline they are measured against: what a
// minimal program does to show one line from one file (FreeType open,
// HarfBuzz shape, rasterise, draw).

#include "platform/linux/LinuxPlatform.h"

#include <QByteArray>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace typoscope::bench {

extern const QString kSampleText;

enum Kind { kAllKinds, kTrueTypeFiles, kOpenTypeFiles, kType1Pairs };

struct BenchFile {
    Kind kind;
    QString path;     // the entry
    QString loadName; // the path, or metrics|outline
    QByteArray outline;
    QByteArray metrics; // empty unless Type 1
};

struct Fixture {
    Fixture();
    ~Fixture();
    LinuxPlatform platform;
    std::vector<BenchFile> files;
    FT_Library library = nullptr;
};

// Built once per run.
Fixture &fixture();

// Shapes and rasterises the sample line at 20 points and draws it with its
// top left at origin, in black; returns the ink area.
std::uint64_t baselineLine(FT_Library library, const BenchFile &file, QPainter &painter, QPoint origin);

} // namespace typoscope::bench
