/*
 * Builds a read-only property sheet from one stat of the path. Name and folder come from splitting
 * the path at its last slash. Size or entry count, type, modified time, owner and permissions
 * follow. For a regular file that readFontFileFacts recognises, the first face is reopened through
 * FreeType for its style name and version string. Every row is collected in m_rows before any
 * widget exists, then shown as selectable plain-text labels in a form above a Close button.
 */
#include "platform/linux/PropertiesDialog.h"

#include "platform/PathCodec.h"
#include "platform/linux/FontFileNames.h"
#include "platform/linux/FreeTypeSupport.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace typoscope {
namespace {

// Tests bits 0400 down to 0001 for the letters, then appends the octal value including the setuid,
// setgid and sticky bits; mode 0100644 gives "rw-r--r-- (0644)".
QString permissionText(mode_t mode)
{
    QString text;
    const char letters[] = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return text + QStringLiteral(" (%1)").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

// An id with no passwd or group entry is shown as its number, so an unknown owner reads e.g.
// "1000:1000".
QString ownerText(const struct stat &info)
{
    const passwd *user = ::getpwuid(info.st_uid);
    const group *grp = ::getgrgid(info.st_gid);
    return (user ? QString::fromLocal8Bit(user->pw_name) : QString::number(info.st_uid)) + QLatin1Char(':') +
           (grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(info.st_gid));
}

// Counts hidden entries too and skips only "." and ".."; -1 when the folder cannot be opened,
// which the caller shows as "cannot be read".
int entryCount(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Excludes exactly "." and "..", while names such as "..x" or ".hidden" are counted.
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
            ++count;
    }
    ::closedir(dir);
    return count;
}

// Name ID 5 in English (Windows, else Macintosh Roman read as Latin-1).
QString versionString(FT_Face face)
{
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    QString fallback;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_VERSION_STRING)
            continue;
        // Masking to the low ten bits keeps the primary language, so any English variant matches;
        // Windows strings are UTF-16 big-endian, joined high byte first, and an odd trailing byte
        // is dropped by k + 1 < string_len.
        if (name.platform_id == TT_PLATFORM_MICROSOFT && (name.language_id & 0x3FF) == 0x09) {
            QString text;
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
                text += QChar(char16_t((name.string[k] << 8) | name.string[k + 1]));
            return text;
        }
        // Only the first Macintosh record is kept, and only as a fallback: an English Windows
        // record found later still wins.
        if (name.platform_id == TT_PLATFORM_MACINTOSH && fallback.isEmpty())
            fallback = QString::fromLatin1(reinterpret_cast<const char *>(name.string), name.string_len);
    }
    return fallback;
}

QString fontTypeText(const FontFaceFacts &facts)
{
    switch (facts.kind) {
    case FontKind::TrueType:
        // TrueType outlines count as OpenType only when the face has a DSIG table.
        return facts.hasDsig ? QStringLiteral("OpenType (TrueType outlines)") : QStringLiteral("TrueType");
    case FontKind::Cff:
        return QStringLiteral("OpenType (PostScript outlines)");
    case FontKind::Type1:
        return QStringLiteral("PostScript Type 1");
    case FontKind::Bitmap:
        return QStringLiteral("Bitmap");
    }
    return {};
}

} // namespace

PropertiesDialog::PropertiesDialog(const QString &path, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropertiesDialog"));
    // Example: "/usr/share/fonts/a.ttf" gives name "a.ttf" and folder "/usr/share/fonts"; "/a.ttf"
    // gives folder "/", and a path ending in a slash has an empty name, so the whole path is shown
    // instead.
    const QByteArray bytes = encodePath(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    setWindowTitle(QStringLiteral("Properties of ") + (name.isEmpty() ? path : name));

    m_rows.append({QStringLiteral("Name:"), name.isEmpty() ? path : name});
    m_rows.append({QStringLiteral("Folder:"), folder});
    struct stat info;
    // stat follows links; when it fails, only Name, Folder and a Type row are shown.
    if (::stat(bytes.constData(), &info) != 0) {
        m_rows.append({QStringLiteral("Type:"), QStringLiteral("cannot be read")});
    } else {
        const bool isFolder = S_ISDIR(info.st_mode);
        if (isFolder) {
            const int count = entryCount(bytes);
            m_rows.append({QStringLiteral("Contains:"),
                           count < 0 ? QStringLiteral("cannot be read") : QStringLiteral("%1 entries").arg(count)});
        } else {
            m_rows.append({QStringLiteral("Size:"), QStringLiteral("%1 bytes").arg(qint64(info.st_size))});
        }
        std::vector<FontFaceFacts> faces;
        // Font facts are read only for regular files, so a FIFO or device is never parsed.
        if (S_ISREG(info.st_mode))
            faces = readFontFileFacts(path);
        // Folder takes precedence, then a recognised font, then a plain regular file; anything
        // else is a special file.
        m_rows.append({QStringLiteral("Type:"), isFolder                ? QStringLiteral("Folder")
                                                : !faces.empty()        ? QStringLiteral("Font file")
                                                : S_ISREG(info.st_mode) ? QStringLiteral("File")
                                                                        : QStringLiteral("Special file")});
        m_rows.append(
            {QStringLiteral("Modified:"),
             QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        m_rows.append({QStringLiteral("Owner:"), ownerText(info)});
        m_rows.append({QStringLiteral("Permissions:"), permissionText(info.st_mode)});
        if (!faces.empty()) {
            const FontFaceFacts &first = faces.front();
            m_rows.append({QStringLiteral("Full name:"), joinedFullNames(faces)});
            m_rows.append({QStringLiteral("Family:"), first.family});
            QString style, version;
            // Style and version stay empty when FreeType cannot open the file or face, but their
            // rows are still added.
            if (auto file = freetype::FontFile::open(path)) {
                if (auto face = freetype::Face::open(file, first.faceIndex)) {
                    style = QString::fromUtf8(face->get()->style_name ? face->get()->style_name : "");
                    version = versionString(face->get());
                }
            }
            m_rows.append({QStringLiteral("Style:"), style});
            m_rows.append({QStringLiteral("Version:"), version});
            m_rows.append({QStringLiteral("Font type:"), fontTypeText(first)});
        }
    }

    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (const auto &[caption, value] : std::as_const(m_rows)) {
        auto *label = new QLabel(value, this);
        // Plain text keeps a file name containing markup from being interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, label);
    }
    column->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    column->addWidget(buttons);
}

} // namespace typoscope
