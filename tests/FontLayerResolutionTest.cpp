// One entry's face names and icon, resolved in order with every fallback:
// on fixture fonts of each kind through the real platform, and on scripted
// answers where the real font services cannot produce the case.

#include "platform/linux/LinuxPlatform.h"
#include "samples/FaceResolution.h"
#include "samples/SampleRules.h"
#include "sources/FolderScan.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// The face the label uses. When an entry cannot be named, the sample keeps this face, which is why
// "Arial" appears in the failure cases.
const QString kLabelFace = QStringLiteral("Arial");

// Every output of both phases as std::string, so that a case can be written as one initializer and
// failures print readably. Aggregate initialization follows the declaration order: loaded,
// description, face, alternative, family, sampleFace, icon, lastSampleFace. An icon of -1 means
// the field was never filled.
struct Resolved {
    bool loaded = false;
    std::string description, face, alternative, family, sampleFace;
    int icon = -1;
    std::string lastSampleFace;
};

std::string s(const QString &text)
{
    return text.toStdString();
}

// Phases A and B for an entry whose loading already happened (or failed).
Resolved resolveNames(Platform &platform, const FontEntryLoad &entry)
{
    // Phase A only needs to know whether the entry loaded, which the caller has already settled.
    EntryNames names = ResolveEntryNames(platform, entry);
    Resolved r;
    r.loaded = entry.loaded;
    r.description = s(names.description);
    r.alternative = s(names.alternative);
    QString last;
    // The last sample face comes back through the out-parameter `last`; it starts empty for each
    // entry.
    const SampleFace sample = ResolveSampleFace(platform, names, entry, kLabelFace, last);
    // Face and family are read only after the sample phase, because that phase can fill them in:
    // with no description, for example, the face falls back to the alternative.
    r.face = s(names.face);
    r.family = s(names.family);
    r.sampleFace = s(sample.face);
    r.icon = sample.iconIndex;
    r.lastSampleFace = s(last);
    return r;
}

// What the samples list does for one entry, minus the pixels.
Resolved resolve(Platform &platform, const QString &path, const QString &loadName = {})
{
    // Path, upper-cased extension, the name to load (the path unless a Type 1 load name is given)
    // and not-loaded, which is set from the real load just below.
    FontEntryLoad entry{path, upperExtension(path), loadName.isEmpty() ? path : loadName, false};
    // The resource stays held for the rest of resolve, so both phases run while it is loaded; the
    // count check at the end of the kinds test expects none left loaded afterwards.
    ScopedFontResource resource(platform.fonts(), entry.loadName);
    entry.loaded = resource.loaded();
    return resolveNames(platform, entry);
}

// A failed write only fails an expectation; the path is returned anyway, and the case then shows
// how resolution treats the file.
QString writeFixture(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
}

QString temporaryResourceFile(Platform &platform)
{
    // The fixed name of the resource file in the Temporary special folder. Tests check that it
    // never stays behind, and that a link planted there is refused.
    return platform.specialFolder(SpecialFolder::Temporary) + QStringLiteral("/~TEMP.FOT");
}

} // namespace

TEST(FontLayerResolution, ResolvesFixtureFontsOfEveryKind)
{
    LinuxPlatform platform;
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("kinds"));
    const QString forty = QStringLiteral("Forty Characters Long Family Name Here!!");
    ASSERT_EQ(forty.size(), 40);
    const QString sub = folder + QStringLiteral("/metrics");
    QDir().mkpath(sub);
    ASSERT_TRUE(
        QFile::copy(debianFont(QStringLiteral("NimbusSans-Regular.pfb")), folder + QStringLiteral("/Beside.pfb")));
    ASSERT_TRUE(
        QFile::copy(debianFont(QStringLiteral("NimbusRoman-Regular.pfb")), folder + QStringLiteral("/parent.pfb")));
    // A metrics file next to its outline file of the same name. The second pair places the metrics
    // file, with an upper-case extension, in a subfolder and the outline file one folder up, under
    // a different case.
    const QString beside = writeFixture(folder, QStringLiteral("Beside.pfm"), buildPfm({}));
    const QString inParent = writeFixture(sub, QStringLiteral("Parent.PFM"), buildPfm({}));

    const struct {
        QString path;
        Resolved expected;
    } cases[] = {
        {writeFixture(folder, QStringLiteral("Regular.ttf"),
                      SfntBuilder().setFamily(QStringLiteral("Res Sans")).build()),
         {true, "Res Sans", "Res Sans", "Res Sans", "Res Sans", "Res Sans", 3, "Res Sans"}},
        {writeFixture(folder, QStringLiteral("Bold.ttf"),
                      SfntBuilder()
                          .setFamily(QStringLiteral("Res Sans"))
                          .setSubfamily(QStringLiteral("Bold"))
                          .setWeight(700)
                          .build()),
         {true, "Res Sans Bold", "Res Sans Bold", "Res Sans Bold", "Res Sans", "Res Sans Bold", 3, "Res Sans Bold"}},
        {writeFixture(folder, QStringLiteral("Signed.ttf"),
                      SfntBuilder().setFamily(QStringLiteral("Res Signed")).setDsig(true).build()),
         {true, "Res Signed", "Res Signed", "Res Signed", "Res Signed", "Res Signed", 5, "Res Signed"}},
        {debianFont(QStringLiteral("NimbusSans-Bold.otf")),
         {true, "NimbusSans-Bold", "NimbusSans-Bold", "NimbusSans-Bold", "Nimbus Sans", "NimbusSans-Bold", 4,
          "NimbusSans-Bold"}},
        // A collection: the first face without the blank before "&".
        {writeFixture(folder, QStringLiteral("Pair.ttc"),
                      buildCollection({SfntBuilder().setFamily(QStringLiteral("Pair One")).build(),
                                       SfntBuilder().setFamily(QStringLiteral("Pair Two")).setDsig(true).build()})),
         {true, "Pair One & Pair Two", "Pair One & Pair Two", "Pair One & Pair Two", "Pair One", "Pair One", 3,
          "Pair One"}},
        // Shown whole, but drawn and looked up by its first 31 characters.
        {writeFixture(folder, QStringLiteral("Forty.ttf"), SfntBuilder().setFamily(forty).build()),
         {true, s(forty), s(forty.left(31)), s(forty.left(31)), s(forty.left(31)), s(forty.left(31)), 3,
          s(forty.left(31))}},
        {beside, {true, "Nimbus Sans", "Nimbus Sans", "Nimbus Sans", "Nimbus Sans", "Nimbus Sans", 1, "Nimbus Sans"}},
        {inParent,
         {true, "Nimbus Roman Regular", "Nimbus Roman Regular", "Nimbus Roman Regular", "Nimbus Roman",
          "Nimbus Roman Regular", 1, "Nimbus Roman Regular"}},
        // Files that do not load: icon 6, the label's face stays for the sample.
        {writeFixture(folder, QStringLiteral("Broken.ttf"), randomBytes(3000, 9)),
         {false, "", "", "", "", "Arial", 6, "Arial"}},
        {writeFixture(folder, QStringLiteral("Lonely.pfm"), buildPfm({})),
         {false, "", "", "", "", "Arial", 6, "Arial"}},
    };
    // Icons 3, 4, 5 and 1 are the same numbers FontTypeCode gives for plain TrueType, the
    // PostScript flag, the TrueType flag and the device type. The collection's icon, 3, follows
    // its unsigned first face even though its second face is signed.
    for (const auto &c : cases) {
        SCOPED_TRACE(s(c.path));
        const QString loadName =
            upperExtension(c.path) == QStringLiteral(".PFM") ? type1LoadName(platform, c.path) : c.path;
        const Resolved r = resolve(platform, c.path, loadName);
        EXPECT_EQ(r.loaded, c.expected.loaded);
        EXPECT_EQ(r.description, c.expected.description);
        EXPECT_EQ(r.face, c.expected.face);
        EXPECT_EQ(r.alternative, c.expected.alternative);
        EXPECT_EQ(r.family, c.expected.family);
        EXPECT_EQ(r.sampleFace, c.expected.sampleFace);
        EXPECT_EQ(r.icon, c.expected.icon);
        EXPECT_EQ(r.lastSampleFace, c.expected.lastSampleFace);
    }
    // After all cases, nothing may stay loaded and no temporary resource file may be left over.
    EXPECT_EQ(platform.fonts().loadedResourceCount(), 0);
    EXPECT_FALSE(QFile::exists(temporaryResourceFile(platform)));
}

TEST(FontLayerResolution, SampleOfA32CharacterNameDrawsFromItsOwnFile)
{
    LinuxPlatform platform;
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("cut"));
    const QString name = QStringLiteral("Exactly Thirty Two Characters!!!");
    // 32 characters, one more than the 31 that face names are cut to.
    ASSERT_EQ(name.size(), 32);
    const QString path = writeFixture(folder, QStringLiteral("Cut.ttf"),
                                      SfntBuilder().setFamily(name).setStyle(GlyphStyle::Bar).build());
    // Loaded by its path and not through resolve, so the resource stays held while the text is
    // drawn below.
    const FontEntryLoad entry{path, QStringLiteral(".TTF"), path, false};
    ScopedFontResource resource(platform.fonts(), path);
    ASSERT_TRUE(resource.loaded());
    FontEntryLoad loaded = entry;
    loaded.loaded = true;
    EntryNames names = ResolveEntryNames(platform, loaded);
    QString last;
    const SampleFace sample = ResolveSampleFace(platform, names, loaded, kLabelFace, last);
    EXPECT_EQ(sample.face, name.left(31));
    EXPECT_EQ(sample.iconIndex, 3);

    TextFont font;
    font.face = sample.face;
    font.pixelHeight = 40;
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The expected return value is the pixel height requested above, 40.
        EXPECT_EQ(platform.fonts().drawText(painter, image.rect(), font, QStringLiteral("HHHH")), 40);
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 128;
    // Between 432 and 868 dark pixels: four bars give at least 4 × 4 × 27, while the boxes or
    // letters of some other face would go past 4 × 7 × 31, so a count in range shows the cut name
    // still found this file.
    EXPECT_GT(inked, 4 * 4 * 27); // four bars, ...
    EXPECT_LT(inked, 4 * 7 * 31); // ... not the boxes or letters of another face
}

TEST(FontLayerResolution, TemporaryResourceFileGivesTheFamilyAndIsDeleted)
{
    LinuxPlatform platform;
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("fot"));
    const QString path = writeFixture(
        folder, QStringLiteral("Fot.ttf"),
        SfntBuilder().setFamily(QStringLiteral("Fot Family")).setSubfamily(QStringLiteral("Italic")).build());
    // Only the family comes back, without the "Italic" subfamily. A missing file gives an empty
    // string, and in both cases the temporary file is gone afterwards.
    EXPECT_EQ(s(GetFaceNameFromFot(platform, path)), "Fot Family");
    EXPECT_FALSE(QFile::exists(temporaryResourceFile(platform)));
    EXPECT_EQ(s(GetFaceNameFromFot(platform, folder + QStringLiteral("/Missing.ttf"))), "");

    // A link planted where the file goes is refused, and what it points at is untouched.
    const QString victim = writeFixture(folder, QStringLiteral("victim"), "keep");
    // A link at the temporary path pointing to another file; resolving must fail with an empty
    // name and must not write through the link. The link is removed at the end so later tests
    // start without it.
    ASSERT_TRUE(QFile::link(victim, temporaryResourceFile(platform)));
    EXPECT_EQ(s(GetFaceNameFromFot(platform, path)), "");
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    QFile::remove(temporaryResourceFile(platform));
}

namespace {

// Font services answering from a script, for cases real font files cannot
// produce: a loaded file without description, a face under which nothing
// enumerates.
class ScriptedFonts : public FontServices {
public:
    // One description for every path; enumeration finds a name only if the script lists it and
    // otherwise returns an empty list.
    QString description;
    std::map<QString, std::vector<EnumeratedFace>> families;
    QString fotName; // empty: the resource file is refused
    // Counts every request for a resource file, refused or not, so tests can prove none was made.
    int resourceRequests = 0;

    int addFontResource(const QString &) override { return 1; }
    bool removeFontResource(const QString &) override { return true; }
    int loadedResourceCount() const override { return 0; }
    QString fontResourceDescription(const QString &) override { return description; }
    std::vector<EnumeratedFace> enumFontFamilies(const QString &name) override
    {
        const auto it = families.find(name);
        return it == families.end() ? std::vector<EnumeratedFace>{} : it->second;
    }
    // Writes the marker "FONTRES:", the scripted name and a terminating NUL; the tests expect
    // GetFaceNameFromFot to read that name back, as "Unread" does at the end. An empty scripted
    // name refuses the request and writes nothing.
    bool createScalableFontResource(const QString &resourceFile, const QString &) override
    {
        ++resourceRequests;
        if (fotName.isEmpty())
            return false;
        QByteArray bytes = "FONTRES:" + fotName.toUtf8();
        bytes.append('\0');
        return writeFile(resourceFile, bytes);
    }
    int drawText(QPainter &, const QRect &, const TextFont &, const QString &, QRect *) override { return 0; }
    void textOut(QPainter &, const QPoint &, const TextFont &, const QString &, QRect *) override {}
};

// Replaces the font services with the script and, while failResourceReads is set, makes opening
// any path ending in ~TEMP.FOT fail with EIO; every other open goes to the real platform.
class ScriptedPlatform : public LinuxPlatform {
public:
    ScriptedFonts scripted;
    bool failResourceReads = false;
    FontServices &fonts() override { return scripted; }
    std::unique_ptr<RandomAccessFile> openRegularFile(const QString &path, int &errorCode) override
    {
        if (failResourceReads && path.endsWith(QStringLiteral("~TEMP.FOT"))) {
            errorCode = EIO;
            return nullptr;
        }
        return LinuxPlatform::openRegularFile(path, errorCode);
    }
};

// No load happens here: whether the entry loaded is given directly, and the load name is the path.
Resolved resolveScripted(ScriptedPlatform &platform, const QString &path, bool loaded)
{
    return resolveNames(platform, FontEntryLoad{path, upperExtension(path), path, loaded});
}

} // namespace

TEST(FontLayerResolution, FallbacksWhenNamesAreMissing)
{
    // A TrueType face without flags, so FontTypeCode gives it code 3.
    const EnumeratedFace trueType{QStringLiteral("Found"), kTrueTypeFontType, 0};
    {
        SCOPED_TRACE("a collection without description: no family, although the resource file names one");
        ScriptedPlatform platform;
        platform.scripted.fotName = QStringLiteral("Fot Name");
        // A loaded collection with an empty description: the resource file supplies the
        // alternative, the family stays empty, and the icon is 8.
        const Resolved r = resolveScripted(platform, QStringLiteral("/x/Coll.ttc"), true);
        EXPECT_EQ(r.description, "");
        EXPECT_EQ(r.alternative, "Fot Name");
        EXPECT_EQ(r.family, "");
        EXPECT_EQ(r.face, "Fot Name"); // phase B falls back to the alternative
        EXPECT_EQ(r.sampleFace, "Fot Name");
        EXPECT_EQ(r.icon, 8);
    }
    {
        SCOPED_TRACE("described, but nothing enumerates under the face: icon 0 and the cut");
        ScriptedPlatform platform;
        platform.scripted.description = QStringLiteral("Gamma Sans (Bold)");
        const Resolved r = resolveScripted(platform, QStringLiteral("/x/Gamma.ttf"), true);
        EXPECT_EQ(r.family, "Gamma Sans (Bold)");
        EXPECT_EQ(r.icon, 0);
        // "Gamma Sans (Bold)" is cut at "(" and loses the blank before it, as CutFaceAtStyle does.
        EXPECT_EQ(r.sampleFace, "Gamma Sans");
        EXPECT_EQ(r.lastSampleFace, "Gamma Sans");
        EXPECT_EQ(platform.scripted.resourceRequests, 0); // the face was known
    }
    {
        SCOPED_TRACE("a Type 1 pair that failed: no resource file is tried");
        ScriptedPlatform platform;
        platform.scripted.fotName = QStringLiteral("Never");
        // Not loaded and a Type 1 metrics file: the label's face stays, and the resource-file name
        // is never asked for.
        const Resolved r = resolveScripted(platform, QStringLiteral("/x/Font.pfm"), false);
        EXPECT_EQ(r.icon, 6);
        EXPECT_EQ(r.family, "");
        EXPECT_EQ(r.sampleFace, "Arial");
        EXPECT_EQ(platform.scripted.resourceRequests, 0);
    }
    {
        SCOPED_TRACE("not loaded, named by the resource file");
        ScriptedPlatform platform;
        platform.scripted.fotName = QStringLiteral("Fot Only");
        platform.scripted.families[QStringLiteral("Fot Only")] = {trueType};
        const Resolved r = resolveScripted(platform, QStringLiteral("/x/Font.otf"), false);
        EXPECT_EQ(r.family, "Fot Only");
        EXPECT_EQ(r.face, "Fot Only");
        EXPECT_EQ(r.sampleFace, "Fot Only");
        // Icon 6 marks the failed load even though the face enumerates as TrueType.
        EXPECT_EQ(r.icon, 6);
    }
    {
        SCOPED_TRACE("the first style with a code decides the icon");
        ScriptedPlatform platform;
        platform.scripted.description = QStringLiteral("Mixed");
        // Type 16 with no flags has no code, so the second face, carrying the PostScript flag,
        // decides with 4 before the TrueType face, which would give 3, is reached.
        platform.scripted.families[QStringLiteral("Mixed")] = {
            {QStringLiteral("Mixed"), 16, 0},
            {QStringLiteral("Mixed"), kTrueTypeFontType, kPostScriptOpenTypeFlag},
            trueType};
        const Resolved r = resolveScripted(platform, QStringLiteral("/x/Mixed.otf"), true);
        EXPECT_EQ(r.family, "Mixed");
        EXPECT_EQ(r.icon, 4);
    }
}

TEST(FontLayerResolution, AnUnreadableResourceFileIsAnErrorForTheCaller)
{
    ScriptedPlatform platform;
    platform.scripted.fotName = QStringLiteral("Unread");
    platform.failResourceReads = true;
    // Not loaded, so phase A asks for a resource file, and reading that file fails with EIO.
    const FontEntryLoad entry{QStringLiteral("/x/Font.ttf"), QStringLiteral(".TTF"), QStringLiteral("/x/Font.ttf"),
                              false};
    try {
        ResolveEntryNames(platform, entry);
        FAIL() << "no error raised";
    } catch (const FontResourceReadError &error) {
        // The error carries the code from the failed open unchanged.
        EXPECT_EQ(error.errorCode(), EIO);
    }
    // Not left behind to refuse every later entry.
    EXPECT_FALSE(QFile::exists(temporaryResourceFile(platform)));
    // With reads working again, the same path gives the scripted name, so nothing from the failed
    // attempt stands in the way.
    platform.failResourceReads = false;
    EXPECT_EQ(s(GetFaceNameFromFot(platform, QStringLiteral("/x/Font.ttf"))), "Unread");
}
