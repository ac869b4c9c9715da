#pragma once
// The fonts this machine has installed, as fontconfig lists them: one row per
// file with the facts of its faces, and a look-up of faces by name for
// enumeration and drawing. Built on first use and rebuilt only by rescan(),
// so nothing here queries fontconfig or reads a font file per paint. The facts
// of each file are kept on disk by path, size and modification time, with the
// list of files itself while fontconfig's font folders and configuration
// files keep their times (a start then needs no listing from fontconfig,
// only one look at each file's size and time).
// Threading: user-interface thread only; the start-up's prefetch runs on a
// thread of its own and touches nothing but what it hands to the first build.

#include "platform/linux/FontFileNames.h"
#include "platform/linux/InstalledFontConfig.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <future>
#include <optional>
#include <vector>

namespace typoscope {

class InstalledFontIndex {
public:
    InstalledFontIndex() = default;
    // Keeps the matches made meanwhile for the next start.
    ~InstalledFontIndex();
    InstalledFontIndex(const InstalledFontIndex &) = delete;
    InstalledFontIndex &operator=(const InstalledFontIndex &) = delete;

    struct File {
        QString path;
        std::vector<FontFaceFacts> faces;
        QString fullNames;  // the faces' full names joined by " & "
        QString kindSuffix; // of the first face
    };
    struct FaceRef {
        int file = 0; // index into files()
        int face = 0; // index into File::faces
    };
    struct MatchedFace {
        QString path;
        int faceIndex = 0;
    };

    // Sorted by path, so the order is stable while nothing changes.
    const std::vector<File> &files();
    // Faces whose family name (ID 1 or 16) or full name equals name on the
    // first 31 characters, ignoring case; in file order.
    const std::vector<FaceRef> &facesNamed(const QString &name);
    const FontFaceFacts &facts(const FaceRef &ref)
    {
        return files()[static_cast<size_t>(ref.file)].faces[static_cast<size_t>(ref.face)];
    }

    // fontconfig's best match for a family name (how the interface's
    // "Arial" finds Liberation Sans); remembered per request until rescan().
    std::optional<MatchedFace> bestMatch(const QString &family, bool bold, bool italic);

    // fontconfig re-reads its configuration and font folders, then the index
    // is rebuilt. Facts of files whose size and time did not change are kept.
    void rescan();

    // The key names are compared by: the first 31 characters, case-folded.
    static QString nameKey(const QString &name);

    // Where the facts of the installed files are kept between runs, so a start
    // opens only the files that are new or changed since the last one.
    static QString diskCachePath();
    // fontconfig's best matches, kept the same way.
    static QString matchesCachePath();

    // At start-up, before any index is built: reads the disk cache and looks
    // at each of its files' size and time on a thread of its own while the
    // windows are built; the first build takes what it found. Once per process.
    static void prefetchDiskCache();

private:
    // checkEveryFile: each listed file's size and time are compared with the
    // cache even where no font folder changed (a rescan after an install).
    void build(bool checkEveryFile = false);
    void checkCachedFiles();
    void checkListedFiles(const FontFolderStamp &stamp);
    void addFile(const QByteArray &encoded, const std::vector<FontFaceFacts> &faces);
    void indexNames();
    struct CachedFacts {
        std::int64_t size = 0;
        std::int64_t mtime = 0;
        std::vector<FontFaceFacts> faces;
        std::uint64_t seen = 0; // the last build that listed the file
    };
    struct FileState {
        bool regular = false;
        std::int64_t size = 0;
        std::int64_t mtime = 0;
    };
    struct DiskCache {
        QString path; // the file read
        std::vector<std::pair<QByteArray, CachedFacts>> files;
        FontFolderStamp stamp;
        std::vector<FileState> states; // of files, when looked at
    };
    static DiskCache readDiskCache(const QString &path);
    static std::future<DiskCache> &prefetchedDiskCache();
    static std::vector<FileState> statFiles(const std::vector<std::pair<QByteArray, CachedFacts>> &files);
    void loadDiskCache();
    void saveDiskCache(const FontFolderStamp &stamp) const;
    void loadMatches();
    void saveMatches() const;

    bool m_built = false;
    std::vector<File> m_files;
    QHash<QString, std::vector<FaceRef>> m_byName;
    // By the path's bytes as fontconfig lists them, so a look-up decodes nothing.
    QHash<QByteArray, CachedFacts> m_factsByPath;
    std::uint64_t m_generation = 0;
    bool m_diskCacheRead = false;
    // The disk cache's files in path order, until the first check of the
    // listed files moves them to m_factsByPath; and the state of fontconfig's
    // folders and configuration files when the cache was written.
    std::vector<std::pair<QByteArray, CachedFacts>> m_cachedFiles;
    FontFolderStamp m_cachedStamp;
    std::vector<FileState> m_prefetchedStates; // of m_cachedFiles, from the prefetch
    QHash<QString, std::optional<MatchedFace>> m_matches;
    bool m_matchesRead = false;
    // Matches made since the file was read or written: written once, when
    // the index ends, not from the paint that asked for them.
    bool m_matchesChanged = false;
    // The last build found every file as the disk cache had it.
    bool m_filesAsCached = false;
};

} // namespace typoscope
