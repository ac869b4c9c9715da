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

// Debian font files the set-up installs, by file name (empty when missing).
QString debianFont(const QString &fileName);

} // namespace typoscope::test
