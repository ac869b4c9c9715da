#pragma once
// A shown main window on the real Linux platform, for tests that click, paint
// and read it as a user would.

#include "app/MainForm.h"
#include "app/options.h"
#include "platform/linux/LinuxPlatform.h"

#include <QImage>

#include <memory>

namespace typoscope::test {

struct MainFormHarness {
    MainFormHarness();
    // On a platform of the test's own (a double over the real one).
    explicit MainFormHarness(std::unique_ptr<LinuxPlatform> platform);
    ~MainFormHarness();

    // Selects a folder, shows and lays out the list, and paints it twice so
    // that rows take their drawn heights.
    void openFolder(const QString &folder);
    // Paints the samples list's viewport into an image.
    QImage paintList();
    // The rectangle of a row in the viewport.
    QRect rowRect(int row) const;
    // Saves a picture into the build folder (tests/screenshots), for a person to look at.
    void saveShot(const QImage &image, const QString &name) const;

    std::unique_ptr<LinuxPlatform> ownedPlatform;
    LinuxPlatform &platform;
    std::unique_ptr<TMainForm> form;
    TForm3 *options = nullptr; // owned by the form

    // Types a sample size into the options dialog and closes it, as a user would.
    void setSampleSize(const QString &text);
};

// Counts the pixels of an image region close to a colour.
int countColour(const QImage &image, const QRect &region, const QColor &colour, int tolerance = 40);

} // namespace typoscope::test
