/*
 * Keeps registry keys in a hash keyed by root number and case-folded path, each holding a shared
 * value map. Every Key handed out shares that map, so writes through one show up in later opens
 * and in key().
 */
#pragma once
// A registry held in memory for tests: keys by root and path, string values,
// a switch that makes every open fail, and a count of opens.

#include "platform/Registry.h"

#include <QHash>
#include <QMap>

#include <memory>

namespace typoscope::test {

class MemoryRegistry : public Registry {
public:
    using Values = QMap<QString, QString>;

    std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, bool createIfMissing) override
    {
        // Counted before the failure checks, so refused opens count too.
        ++opens;
        // Root 1 with path Software\Fonts becomes "1:software\fonts", so paths that differ only in
        // case reach the same key, while value names stay case-sensitive.
        const QString id = QString::number(int(root)) + u':' + path.toCaseFolded();
        if (failOpen || (!createIfMissing && !keys.contains(id)))
            return nullptr;
        // operator[] inserts an empty pointer for a new id, which is then filled with a fresh map.
        auto &values = keys[id];
        if (!values)
            values = std::make_shared<Values>();
        return std::make_unique<Key>(values);
    }

    // nullptr when the key was never created.
    const Values *key(RegistryRoot root, const QString &path) const
    {
        const auto it = keys.constFind(QString::number(int(root)) + u':' + path.toCaseFolded());
        return it == keys.cend() ? nullptr : it->get();
    }

    QHash<QString, std::shared_ptr<Values>> keys;
    bool failOpen = false;
    int opens = 0;

private:
    class Key : public RegistryKey {
    public:
        // m_shared is declared before m_values, so the reference binds to a map that is already
        // held. The map lives as long as any Key does, even if keys is cleared.
        explicit Key(std::shared_ptr<Values> values) : m_shared(std::move(values)), m_values(*m_shared) {}
        QStringList valueNames() override { return m_values.keys(); }
        std::optional<QString> readString(const QString &name) override
        {
            const auto it = m_values.constFind(name);
            return it == m_values.cend() ? std::nullopt : std::optional<QString>(*it);
        }
        bool writeString(const QString &name, const QString &data) override
        {
            m_values[name] = data;
            return true;
        }
        bool flush() override { return true; }

    private:
        std::shared_ptr<Values> m_shared;
        Values &m_values;
    };
};

} // namespace typoscope::test
