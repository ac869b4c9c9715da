#pragma once
// The registry keys the program uses: the per-user key of its own and the
// system font key. Threading: user-interface thread only.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace typoscope {

enum class RegistryRoot { CurrentUser, LocalMachine };

// Key paths as the program names them.
inline const QString kProgramKeyPath = QStringLiteral("\\Software\\Korvanta\\Typoscope3\\");
inline const QString kNtFontsKeyPath = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
inline const QString k9xFontsKeyPath = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Fonts");

class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // Value names in enumeration order (stable while nothing changes).
    virtual QStringList valueNames() = 0;
    // nullopt when the value is missing or its data is not text.
    virtual std::optional<QString> readString(const QString &name) = 0;
    virtual bool writeString(const QString &name, const QString &data) = 0;
    virtual bool flush() = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // nullptr when the key cannot be opened (or created, when allowed).
    virtual std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, bool createIfMissing) = 0;
};

} // namespace typoscope
