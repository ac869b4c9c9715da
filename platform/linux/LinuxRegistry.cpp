#include "platform/linux/LinuxRegistry.h"

#include "platform/CaseFold.h"
#include "platform/FileReplace.h"
#include "platform/PathCodec.h"
#include "platform/linux/LinuxFontServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace typoscope {
namespace {

// Registry text ends at its first NUL.
QString upToNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

// Key paths compare as the registry compares them: case-insensitively, with
// leading, trailing and doubled backslashes ignored.
QString keyPathKey(const QString &path)
{
    return caseFoldKey(path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\')));
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(encodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------------------
// HKEY_CURRENT_USER: the program's own key, a QSettings file.

class ProgramKey : public RegistryKey {
public:
    explicit ProgramKey(const QString &file) : m_file(file) {}

    QStringList valueNames() override
    {
        QSettings settings(m_file, QSettings::NativeFormat);
        return settings.childKeys();
    }

    std::optional<QString> readString(const QString &name) override
    {
        QSettings settings(m_file, QSettings::NativeFormat);
        const QString key = storedName(settings, name);
        if (key.isEmpty())
            return std::nullopt;
        const QVariant value = settings.value(key);
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return upToNul(value.toString());
    }

    bool writeString(const QString &name, const QString &data) override
    {
        // QSettings reads both slashes as group separators.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            return false;
        // QSettings would replace the file through a temporary named
        // "<file>.XXXXXX", which a user's own "<file>.backup" matches; it edits
        // a temporary copy of ours instead, renamed over the file after.
        const QString copy = makeTemporaryCopy(m_file);
        if (copy.isEmpty())
            return false;
        QSettings::Status status = QSettings::AccessError;
        {
            QSettings settings(copy, QSettings::NativeFormat);
            const QString existing = storedName(settings, name);
            settings.setValue(existing.isEmpty() ? name : existing, data);
            settings.sync();
            status = settings.status();
        }
        if (status != QSettings::NoError) {
            QFile::remove(copy);
            return false;
        }
        return replaceWithTemporary(copy, m_file).isEmpty();
    }

    bool flush() override
    {
        QSettings settings(m_file, QSettings::NativeFormat);
        settings.sync();
        return settings.status() == QSettings::NoError && syncFolder(QFileInfo(m_file).path());
    }

private:
    // Value names ignore letter case; an overwrite keeps the stored spelling.
    static QString storedName(const QSettings &settings, const QString &name)
    {
        const QString wanted = caseFoldKey(name);
        const QStringList keys = settings.childKeys();
        for (const QString &key : keys) {
            if (caseFoldKey(key) == wanted)
                return key;
        }
        return {};
    }

    QString m_file;
};

// ---------------------------------------------------------------------------
// The values the program wrote to the system font key, one line each:
// name TAB data, UTF-8, with backslash escapes for backslash, TAB, line
// breaks, NUL and a leading "#" (which starts a comment). A line that does not parse is kept byte for byte, so a
// damaged store loses nothing when the program writes to it again.

struct StoredValue {
    QByteArray line;
    std::optional<QString> name; // nullopt: the line is not a value
    std::optional<QString> data; // nullopt: the data is not text
};

QByteArray escapeField(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    if (utf8.startsWith('#'))
        out += '\\';
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::optional<QString> unescapeField(QByteArrayView field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\':
            bytes += '\\';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case '0':
            bytes += '\0';
            break;
        case '#':
            bytes += '#';
            break;
        default:
            return std::nullopt;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

StoredValue parseLine(const QByteArray &line)
{
    StoredValue value{line, std::nullopt, std::nullopt};
    if (line.isEmpty() || line.startsWith('#'))
        return value;
    const qsizetype tab = line.indexOf('\t');
    value.name = unescapeField(QByteArrayView(line).first(tab < 0 ? line.size() : tab));
    if (value.name && value.name->isEmpty())
        value.name.reset();
    if (value.name && tab >= 0)
        value.data = unescapeField(QByteArrayView(line).sliced(tab + 1));
    return value;
}

const QByteArray kStoreHeader = QByteArrayLiteral("# Font values written by Typoscope: name TAB data");

std::vector<StoredValue> loadStore(const QString &file)
{
    std::vector<StoredValue> values;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return values;
    const QList<QByteArray> lines = in.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line == kStoreHeader)
            continue;
        values.push_back(parseLine(line));
    }
    // split() leaves an empty piece after the final line break.
    while (!values.empty() && values.back().line.isEmpty())
        values.pop_back();
    return values;
}

bool saveStore(const QString &file, const std::vector<StoredValue> &values)
{
    if (!QDir().mkpath(QFileInfo(file).path()))
        return false;
    QByteArray bytes = kStoreHeader + '\n';
    for (const StoredValue &value : values)
        bytes += value.line + '\n';
    // Written beside the store and renamed over it: a crash leaves the old or
    // the new store, never half of one.
    return replaceFileContents(file, bytes).isEmpty();
}

// ---------------------------------------------------------------------------
// HKEY_LOCAL_MACHINE system font key.

class FontsKey : public RegistryKey {
public:
    FontsKey(LinuxFontServices &fonts, const QString &fontsFolder, const QString &storeFile,
             std::shared_ptr<std::uint64_t> writeCount)
        : m_fonts(fonts), m_fontsFolder(fontsFolder), m_storeFile(storeFile), m_writeCount(std::move(writeCount))
    {}

    QStringList valueNames() override
    {
        rebuild();
        QStringList names;
        names.reserve(qsizetype(m_values.size()));
        for (const Value &value : m_values)
            names.append(value.name);
        return names;
    }

    std::optional<QString> readString(const QString &name) override
    {
        // A write through another key of this registry shows at once, as in the registry.
        if (m_builtAtWrite != *m_writeCount)
            rebuild();
        const auto found = m_index.constFind(caseFoldKey(name));
        if (found == m_index.cend())
            return std::nullopt;
        const std::optional<QString> &data = m_values[std::size_t(*found)].data;
        if (!data)
            return std::nullopt;
        return upToNul(*data);
    }

    bool writeString(const QString &name, const QString &data) override
    {
        if (name.isEmpty())
            return false;
        // Read afresh: another running copy may have written meanwhile.
        std::vector<StoredValue> stored = loadStore(m_storeFile);
        const QString key = caseFoldKey(name);
        const QByteArray line = escapeField(name) + '\t' + escapeField(data);
        bool replaced = false;
        for (StoredValue &value : stored) {
            if (value.name && caseFoldKey(*value.name) == key) {
                // The registry keeps the spelling of the name it already holds.
                value.line = escapeField(*value.name) + '\t' + escapeField(data);
                value.data = data;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            stored.push_back({line, name, data});
        if (!saveStore(m_storeFile, stored))
            return false;
        // The font file the install copied into the Fonts folder must show up
        // in the next enumeration.
        m_fonts.rescanInstalledFonts();
        ++*m_writeCount;
        return true;
    }

    bool flush() override
    {
        // The store is replaced by rename; the rename lasts once the folder is synced.
        if (!QFileInfo::exists(m_storeFile))
            return true;
        return syncFolder(QFileInfo(m_storeFile).path());
    }

private:
    struct Value {
        QString name;
        std::optional<QString> data;
        bool inFontsFolder = false;
    };

    void rebuild()
    {
        m_values.clear();
        m_index.clear();
        m_values.reserve(m_fonts.installedFontFiles().size());
        m_index.reserve(qsizetype(m_fonts.installedFontFiles().size()));
        for (const LinuxFontServices::InstalledFontFile &file : m_fonts.installedFontFiles()) {
            const qsizetype slash = file.path.lastIndexOf(QLatin1Char('/'));
            const QStringView folder = slash == 0 ? QStringView(file.path).left(1) : QStringView(file.path).left(slash);
            const bool inFontsFolder = slash >= 0 && folder == m_fontsFolder;
            const QString data = inFontsFolder ? file.path.mid(slash + 1) : file.path;
            const QString name = file.fullNames + file.kindSuffix;
            QString key = caseFoldKey(name);
            const auto found = m_index.constFind(key);
            if (found == m_index.cend()) {
                add(std::move(key), name, data, inFontsFolder);
            } else if (inFontsFolder && !m_values[std::size_t(*found)].inFontsFolder) {
                // One name, two files: as on the system this stands for, the
                // name holds one file; the user's own install wins.
                m_values[std::size_t(*found)].data = data;
                m_values[std::size_t(*found)].inFontsFolder = true;
            }
        }
        QSet<QString> storedNames;
        for (const StoredValue &stored : loadStore(m_storeFile)) {
            // A name stored twice (an edited store) counts once, as writeString updates it.
            if (!stored.name)
                continue;
            const QString key = caseFoldKey(*stored.name);
            if (storedNames.contains(key))
                continue;
            storedNames.insert(key);
            // A font the user deleted by hand is no longer installed: its
            // value is not listed, so the font can be installed again.
            if (namesMissingFile(stored.data))
                continue;
            const auto found = m_index.constFind(key);
            if (found == m_index.cend())
                add(key, *stored.name, stored.data, false);
            else
                m_values[std::size_t(*found)].data = stored.data;
        }
        m_builtAtWrite = *m_writeCount;
    }

    // Data that names a file (a bare name in the Fonts folder, or a full
    // path) that is not there. Values without usable data are kept.
    bool namesMissingFile(const std::optional<QString> &data) const
    {
        if (!data)
            return false;
        const QString file = upToNul(*data);
        if (file.isEmpty())
            return false;
        const QString path = file.startsWith(QLatin1Char('/')) ? file : m_fontsFolder + QLatin1Char('/') + file;
        struct stat info;
        return ::stat(encodePath(path).constData(), &info) != 0;
    }

    void add(QString key, const QString &name, const std::optional<QString> &data, bool inFontsFolder)
    {
        m_index.insert(std::move(key), int(m_values.size()));
        m_values.push_back({name, data, inFontsFolder});
    }

    LinuxFontServices &m_fonts;
    QString m_fontsFolder;
    QString m_storeFile;
    std::vector<Value> m_values;
    QHash<QString, int> m_index; // case-folded name -> position in m_values
    // Writes through any key of the registry; shared, so a key outliving
    // its registry holds no reference into it.
    std::shared_ptr<std::uint64_t> m_writeCount;
    std::optional<std::uint64_t> m_builtAtWrite;
};

} // namespace

LinuxRegistry::LinuxRegistry(const QString &appDataFolder, const QString &fontsFolder, LinuxFontServices &fonts)
    : m_appDataFolder(appDataFolder), m_fontsFolder(fontsFolder), m_fonts(fonts)
{
    for (const QString &file : {programKeyFile(), fontValueStoreFile()})
        removeStaleTemporaries(file, kStaleTemporaryAge);
}

LinuxRegistry::~LinuxRegistry() = default;

QString LinuxRegistry::programKeyFile() const
{
    // Where QSettings(NativeFormat, UserScope, "Korvanta", "Typoscope3") keeps it.
    return m_appDataFolder + QStringLiteral("/Korvanta/Typoscope3.conf");
}

QString LinuxRegistry::fontValueStoreFile() const
{
    return m_appDataFolder + QStringLiteral("/Korvanta/Typoscope/InstalledFonts.txt");
}

std::unique_ptr<RegistryKey> LinuxRegistry::openKey(RegistryRoot root, const QString &path, bool createIfMissing)
{
    const QString key = keyPathKey(path);
    if (root == RegistryRoot::LocalMachine) {
        if (key == keyPathKey(kNtFontsKeyPath) || key == keyPathKey(k9xFontsKeyPath))
            return std::make_unique<FontsKey>(m_fonts, m_fontsFolder, fontValueStoreFile(), m_fontsKeyWrites);
        return nullptr;
    }
    if (key != keyPathKey(kProgramKeyPath))
        return nullptr;
    const QString file = programKeyFile();
    if (!QFileInfo::exists(file)) {
        if (!createIfMissing)
            return nullptr;
        if (!QDir().mkpath(QFileInfo(file).path()) || !replaceFileContents(file, {}).isEmpty())
            return nullptr;
    }
    return std::make_unique<ProgramKey>(file);
}

} // namespace typoscope
