/*
 * Builds and shows a main form over a Linux platform, either the harness's own or a test's double,
 * and drives it as a user would. Tests then select folders or set the sample size, and read the
 * list by rendering its viewport into an image for countColour or saveShot.
 */
#include "support/MainFormHarness.h"

#include "platform/linux/LinuxFontServices.h"
#include "samples/SamplesList.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>

namespace typoscope::test {

MainFormHarness::MainFormHarness() : MainFormHarness(std::make_unique<LinuxPlatform>()) {}

// platform binds to *ownedPlatform, which works only because ownedPlatform is declared first and
// so is already set when platform is initialised.
MainFormHarness::MainFormHarness(std::unique_ptr<LinuxPlatform> ownPlatform)
    : ownedPlatform(std::move(ownPlatform)), platform(*ownedPlatform)
{
    // Fonts the test wrote into the private Fonts folder after fontconfig
    // started are seen the way an install makes them seen.
    static_cast<LinuxFontServices &>(platform.LinuxPlatform::fonts()).rescanInstalledFonts();
    form = std::make_unique<TMainForm>(platform);
    // The dialog's parent is the form, so resetting the form also deletes it.
    options = new TForm3(form.get());
    form->attachOptionsDialog(*options);
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
}

MainFormHarness::~MainFormHarness()
{
    form.reset();
}

void MainFormHarness::openFolder(const QString &folder)
{
    form->selectFolder(folder);
    // Each round runs queued events, renders once, then lays the list out again, so heights
    // measured while painting reach the next layout.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        paintList();
        form->fontbox->doItemsLayout();
    }
}

void MainFormHarness::setSampleSize(const QString &text)
{
    // A QLineEdit inside the slider control takes the text, and Button1Click then applies it.
    options->sliderfont->findChild<QLineEdit *>()->setText(text);
    options->Button1Click();
}

QImage MainFormHarness::paintList()
{
    QWidget *viewport = form->fontbox->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    viewport->render(&image);
    return image;
}

QRect MainFormHarness::rowRect(int row) const
{
    return form->fontbox->visualRect(form->fontbox->model()->index(row, 0));
}

void MainFormHarness::saveShot(const QImage &image, const QString &name) const
{
    // In the build folder, never in whatever folder the tests were started from.
    const QString folder = QStringLiteral(TYPOSCOPE_TEST_SCREENSHOTS);
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int countColour(const QImage &image, const QRect &region, const QColor &colour, int tolerance)
{
    int count = 0;
    // Clipping to the image means a region partly outside is counted only where pixels exist, and
    // one wholly outside gives 0. Alpha is ignored. With colour (200,0,0) and tolerance 40, a
    // pixel (240,40,0) counts and (241,0,0) does not.
    const QRect area = region.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace typoscope::test
