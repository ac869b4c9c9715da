/*
 * Builds a private world for one test process. setUp makes a temporary tree once per process,
 * links a few Debian system fonts into it, and points HOME, the XDG variables, TMPDIR and
 * fontconfig at that tree. It also forces Qt's offscreen platform and removes the display and
 * session-bus variables. The built object stays in a file-scope pointer that instance()
 * dereferences, so setUp must run before instance() or makeFolder.
 */
#include "support/TestEnvironment.h"

#include "platform/PathCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace typoscope::test {
namespace {

// Set only by setUp, and never freed.
TestEnvironment *g_environment = nullptr;

// The last argument 1 overwrites any value the variable already has.
void setEnv(const char *name, const QString &value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

void writeFontconfigFile(const TestEnvironment &env)
{
    const QString conf = env.root + QStringLiteral("/fonts.conf");
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    // Both font folders are listed, and the cache is kept under root so no system cache is
    // written. toHtmlEscaped keeps paths with & or < valid in the XML.
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                  "<fontconfig>\n");
    text += QStringLiteral("  <dir>%1</dir>\n").arg(env.interfaceFonts.toHtmlEscaped());
    text += QStringLiteral("  <dir>%1</dir>\n").arg(env.fontsFolder.toHtmlEscaped());
    text += QStringLiteral("  <cachedir>%1</cachedir>\n").arg((env.root + QStringLiteral("/fc-cache")).toHtmlEscaped());
    text += QStringLiteral("</fontconfig>\n");
    file.write(text.toUtf8());
    setEnv("FONTCONFIG_FILE", conf);
    ::unsetenv("FONTCONFIG_PATH");
}

} // namespace

RemovedAtExit::~RemovedAtExit()
{
    // By its exact bytes: Qt's own file functions cannot name a file whose
    // name is not UTF-8, and the test folder's removal would leave it behind.
    std::remove(encodePath(m_path).constData());
}

QString debianFontPackage(const QString &fileName)
{
    // For example, "DejaVuSans.ttf" gives fonts-dejavu-core and "DejaVuSans-Oblique.ttf" gives
    // fonts-dejavu-extra. Any name that is neither DejaVu nor Liberation falls through to
    // fonts-urw-base35.
    if (fileName.startsWith(QStringLiteral("DejaVu")))
        return fileName.contains(QStringLiteral("Oblique")) || fileName.contains(QStringLiteral("Italic")) ||
                       fileName.contains(QStringLiteral("Condensed")) || fileName.contains(QStringLiteral("Light"))
                   ? QStringLiteral("fonts-dejavu-extra")
                   : QStringLiteral("fonts-dejavu-core");
    if (fileName.startsWith(QStringLiteral("Liberation")))
        return QStringLiteral("fonts-liberation2");
    return QStringLiteral("fonts-urw-base35");
}

QString findDebianFont(const QString &fileName)
{
    static const char *const roots[] = {"/usr/share/fonts/truetype", "/usr/share/fonts/opentype",
                                        "/usr/share/fonts/type1", "/usr/share/fonts/X11/Type1"};
    for (const char *root : roots) {
        // The file name is used as a name filter, searched recursively. Roots are tried in order,
        // the first match wins, and an empty string means no root had it.
        QDirIterator it(QString::fromLatin1(root), {fileName}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            return it.next();
    }
    return {};
}

void TestEnvironment::setUp()
{
    // Being static, the folder is created on the first call and removed when the process exits.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/typoscope-test-XXXXXX"));
    auto *env = new TestEnvironment;
    // canonicalPath resolves any symbolic links in the temporary path, so root and every path
    // below it hold none.
    env->root = QDir(dir.path()).canonicalPath();
    env->home = env->root + QStringLiteral("/home");
    env->configHome = env->home + QStringLiteral("/.config");
    env->dataHome = env->home + QStringLiteral("/.local/share");
    env->fontsFolder = env->dataHome + QStringLiteral("/fonts");
    env->runtimeDir = env->root + QStringLiteral("/runtime");
    env->tempDir = env->root + QStringLiteral("/tmp");
    env->interfaceFonts = env->root + QStringLiteral("/interface-fonts");
    for (const QString &path :
         {env->home, env->configHome, env->dataHome, env->runtimeDir, env->tempDir, env->interfaceFonts})
        QDir().mkpath(path);
    // Owner-only access, as the XDG runtime folder requires.
    QFile::setPermissions(env->runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The Fonts folder is left for the program to create, as on a new account.
    for (const QString &name : {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("LiberationSans-Regular.ttf"),
                                QStringLiteral("LiberationSerif-Regular.ttf")}) {
        const QString source = findDebianFont(name);
        // A font that is not installed is skipped, leaving fewer interface fonts rather than
        // failing.
        if (!source.isEmpty())
            QFile::link(source, env->interfaceFonts + QLatin1Char('/') + name);
    }
    setEnv("HOME", env->home);
    setEnv("XDG_CONFIG_HOME", env->configHome);
    setEnv("XDG_DATA_HOME", env->dataHome);
    setEnv("XDG_RUNTIME_DIR", env->runtimeDir);
    setEnv("XDG_CACHE_HOME", env->home + QStringLiteral("/.cache"));
    setEnv("TMPDIR", env->tempDir);
    setEnv("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    writeFontconfigFile(*env);
    g_environment = env;
}

const TestEnvironment &TestEnvironment::instance()
{
    return *g_environment;
}

QString TestEnvironment::makeFolder(const QString &hint)
{
    static int counter = 0;
    // The counter keeps each name unique: two calls with "scan" give work/scan-1, then
    // work/scan-2. mkpath also creates work on the first call.
    const QString path = instance().root + QStringLiteral("/work/%1-%2").arg(hint).arg(++counter);
    QDir().mkpath(path);
    return path;
}

} // namespace typoscope::test
