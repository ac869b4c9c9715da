/*
 * Implements the settings storage layer and the window placement store. Outside a batch, every
 * read or write through IniStorage first reloads the image from the file, and every write then
 * writes the whole image back. beginUpdate and endUpdate nest through a depth counter, so a batch
 * reloads once at its start and writes once at its end, and only if something was written.
 * FormStorage wraps each save and restore in such a batch and keeps the placement as integers plus
 * two comma-joined quadruples under its section. A failed write is reported on standard error at
 * most once per storage.
 */
#include "app/IniStorage.h"

#include "platform/FileReplace.h"

#include <QStringList>

#include <cstdio>

namespace typoscope {

IniStorage::IniStorage(const QString &fileName) : m_fileName(fileName)
{
    removeStaleTemporaries(m_fileName, kStaleTemporaryAge);
    m_image.load(m_fileName);
}

IniStorage::~IniStorage()
{
    // A write failure here can only be reported, since a destructor returns nothing; finalWrite
    // skips this second write.
    if (!m_finalWriteDone)
        writeImage();
}

void IniStorage::reload()
{
    m_image.load(m_fileName);
}

bool IniStorage::flush()
{
    return writeImage();
}

bool IniStorage::finalWrite()
{
    m_finalWriteDone = true;
    return writeImage();
}

bool IniStorage::writeImage()
{
    QString why;
    if (m_image.write(m_fileName, &why))
        return true;
    // Every change of the run is lost: the user must hear of it, but once.
    if (!why.isEmpty() && !m_unsavableReported) {
        m_unsavableReported = true;
        const QByteArray text =
            QStringLiteral("Typoscope: the settings cannot be saved to %1: %2\n").arg(m_fileName, why).toLocal8Bit();
        std::fputs(text.constData(), stderr);
        std::fflush(stderr);
    }
    return false;
}

void IniStorage::beginUpdate()
{
    // Only the outermost begin reloads and clears the written flag. For begin, begin, write, end,
    // end there is one reload and one flush, at the second end.
    if (m_updateDepth++ == 0) {
        reload();
        m_writtenInBatch = false;
    }
}

void IniStorage::endUpdate()
{
    // An unmatched endUpdate at depth zero does nothing, and a batch that only read never writes
    // the file.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_writtenInBatch)
        flush();
}

void IniStorage::beforeAccess()
{
    // Inside a batch the image reloaded at beginUpdate is used as it stands, so earlier writes of
    // the same batch stay visible.
    if (m_updateDepth == 0)
        reload();
}

void IniStorage::afterWrite()
{
    if (m_updateDepth == 0)
        flush();
    else
        m_writtenInBatch = true;
}

QString IniStorage::readString(const QString &section, const QString &key, const QString &defaultValue)
{
    beforeAccess();
    return m_image.readString(section, key, defaultValue);
}

int IniStorage::readInteger(const QString &section, const QString &key, int defaultValue)
{
    beforeAccess();
    return m_image.readInteger(section, key, defaultValue);
}

bool IniStorage::readBoolean(const QString &section, const QString &key, bool defaultValue)
{
    beforeAccess();
    // A missing key yields an empty text that matches no word and falls through to the integer
    // rule. There "2" is true, "0" is false and "maybe" gives the default.
    const QString text = m_image.readString(section, key, QString()).trimmed();
    for (const char *word : {"TRUE", "YES", "Y"}) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char *word : {"FALSE", "NO", "N"}) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    }
    return m_image.readBool(section, key, defaultValue);
}

void IniStorage::writeString(const QString &section, const QString &key, const QString &value)
{
    beforeAccess();
    m_image.writeString(section, key, value);
    afterWrite();
}

void IniStorage::writeInteger(const QString &section, const QString &key, int value)
{
    // Going through writeString gives integers the same reload and flush as any other write.
    writeString(section, key, QString::number(value));
}

void FormPlacement::setNormalRect(const QRect &rect)
{
    normalLeft = rect.x();
    normalTop = rect.y();
    // Right and bottom lie just past the window: QRect(10, 20, 100, 50) stores 110 and 70, and
    // normalRect subtracts them back.
    normalRight = rect.x() + rect.width();
    normalBottom = rect.y() + rect.height();
    hasNormalRect = true;
}

bool FormPlacement::opensMaximized() const
{
    // A minimised window flagged to restore maximised also counts, so the window never comes back
    // minimised.
    return showCmd == Maximized || (showCmd == Minimized && (flags & RestoreToMaximized));
}

namespace {

const QString kFormVersion = QStringLiteral("FormVersion");
const QString kShowCmd = QStringLiteral("ShowCmd");
const QString kFlags = QStringLiteral("Flags");
const QString kPixelsPerInch = QStringLiteral("PixelsPerInch");
const QString kMinMaxPos = QStringLiteral("MinMaxPos");
const QString kNormPos = QStringLiteral("NormPos");
const QString kBackgroundIndex = QStringLiteral("fontboxcolors_BackgroundIndex");
const QString kForegroundIndex = QStringLiteral("fontboxcolors_ForegroundIndex");
constexpr int kColorCount = 16;

QString fourIntegers(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

bool parseFourIntegers(const QString &text, int (&out)[4])
{
    // Far beyond any desktop; keeps width and height arithmetic in range.
    constexpr int kLimit = 1000000;
    // Exactly four parts are required, so "1,2,3" fails. On failure, out may be partly filled, and
    // callers use it only when this returns true.
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!IniFile::parseInteger(parts[i], out[i]) || out[i] < -kLimit || out[i] > kLimit)
            return false;
    }
    return true;
}

int colorIndex(IniStorage &storage, const QString &section, const QString &key, int defaultValue)
{
    // The grid has sixteen cells; a hand-edited index outside them is ignored.
    const int value = storage.readInteger(section, key, defaultValue);
    return value >= 0 && value < kColorCount ? value : defaultValue;
}

} // namespace

FormStorage::FormStorage(IniStorage &storage, const QString &section) : m_storage(storage), m_section(section) {}

void FormStorage::save(const FormPlacement &p)
{
    // The batch turns eight writes into one reload and one file write.
    m_storage.beginUpdate();
    // Zero marks a stored placement; restore treats an absent key (read as -1) or a negative value
    // as none.
    m_storage.writeInteger(m_section, kFormVersion, 0);
    m_storage.writeInteger(m_section, kShowCmd, p.showCmd);
    m_storage.writeInteger(m_section, kFlags, p.flags);
    m_storage.writeInteger(m_section, kPixelsPerInch, p.pixelsPerInch);
    m_storage.writeString(m_section, kMinMaxPos,
                          fourIntegers(p.minPosition.x(), p.minPosition.y(), p.maxPosition.x(), p.maxPosition.y()));
    m_storage.writeString(m_section, kNormPos, fourIntegers(p.normalLeft, p.normalTop, p.normalRight, p.normalBottom));
    m_storage.writeInteger(m_section, kBackgroundIndex, p.backgroundIndex);
    m_storage.writeInteger(m_section, kForegroundIndex, p.foregroundIndex);
    m_storage.endUpdate();
}

std::optional<FormPlacement> FormStorage::restore()
{
    m_storage.beginUpdate();
    std::optional<FormPlacement> result;
    if (m_storage.readInteger(m_section, kFormVersion, -1) >= 0) {
        FormPlacement p;
        p.showCmd = m_storage.readInteger(m_section, kShowCmd, FormPlacement::Normal);
        p.flags = m_storage.readInteger(m_section, kFlags, 0);
        p.pixelsPerInch = m_storage.readInteger(m_section, kPixelsPerInch, 96);
        int four[4];
        // An unreadable MinMaxPos leaves both positions at their defaults of (-1, -1).
        if (parseFourIntegers(m_storage.readString(m_section, kMinMaxPos, QString()), four)) {
            p.minPosition = QPoint(four[0], four[1]);
            p.maxPosition = QPoint(four[2], four[3]);
        }
        // A width or height of zero or less is rejected, so hasNormalRect stays false and
        // normalRect is never used empty.
        if (parseFourIntegers(m_storage.readString(m_section, kNormPos, QString()), four) && four[2] > four[0] &&
            four[3] > four[1]) {
            p.normalLeft = four[0];
            p.normalTop = four[1];
            p.normalRight = four[2];
            p.normalBottom = four[3];
            p.hasNormalRect = true;
        }
        // The fallbacks 15 and 0 match FormPlacement's own defaults.
        p.backgroundIndex = colorIndex(m_storage, m_section, kBackgroundIndex, 15);
        p.foregroundIndex = colorIndex(m_storage, m_section, kForegroundIndex, 0);
        result = p;
    }
    // restore only reads, so closing its batch never writes the file.
    m_storage.endUpdate();
    return result;
}

} // namespace typoscope
