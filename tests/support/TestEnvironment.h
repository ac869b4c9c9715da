#pragma once
// A private world for one test process: HOME, the XDG folders, TMPDIR and an
// isolated fontconfig configuration under one temporary folder, so no test
// reads or writes the real home or depends on the machine's fonts.

#include <QString>

namespace typoscope::test {

class TestEnvironment {
public:
    // Sets the environment; call before QApplication exists.
    static void setUp();
    static const TestEnvironment &instance();

    QString root; // everything below lives here
    QString home;
    QString configHome;     // XDG_CONFIG_HOME
    QString dataHome;       // XDG_DATA_HOME
    QString fontsFolder;    // the per-user font folder ($XDG_DATA_HOME/fonts)
    QString runtimeDir;     // XDG_RUNTIME_DIR
    QString tempDir;        // TMPDIR
    QString interfaceFonts; // a few Debian fonts listed for the interface's text

    // A new empty folder below root, unique per call.
    static QString makeFolder(const QString &hint);
};

// Removes a file the test placed (a font in the shared Fonts folder, a name
// that is not UTF-8) however the test ends, so a failed assertion leaves
// nothing for the next test.
class RemovedAtExit {
public:
    explicit RemovedAtExit(QString path) : m_path(std::move(path)) {}
    ~RemovedAtExit();
    RemovedAtExit(const RemovedAtExit &) = delete;
    RemovedAtExit &operator=(const RemovedAtExit &) = delete;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// Debian font files the set-up installs, by file name. debianFont() fails the
// running test, naming the package, when the file is missing (and returns
// empty); findDebianFont() only looks.
QString debianFont(const QString &fileName);
QString findDebianFont(const QString &fileName);
QString debianFontPackage(const QString &fileName);

} // namespace typoscope::test
