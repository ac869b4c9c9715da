#pragma once
// FreeType plumbing shared by the font services: the process's one
// FT_Library, font files opened as regular files only and read through a
// descriptor, and owning handles for faces and HarfBuzz fonts.
// Threading: user-interface thread only (FreeType objects are not shared).

#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace typoscope::freetype {

// Created on first use, kept for the life of the process.
FT_Library library();

// A font file held open by descriptor. Opened with O_NONBLOCK and accepted
// only when fstat says it is a regular file, so a FIFO or device named like a
// font never blocks. Faces read it through their own FT_StreamRec with pread:
// a file truncated or deleted under us gives read errors, never a signal. A
// small file opened as a face is read whole first, into memory of our own.
class FontFile {
public:
    // nullptr when the path cannot be opened or is not a regular file.
    static std::shared_ptr<FontFile> open(const QString &path);
    ~FontFile();
    FontFile(const FontFile &) = delete;
    FontFile &operator=(const FontFile &) = delete;

    std::int64_t size() const { return m_size; }
    std::int64_t modificationTime() const { return m_mtime; }
    // FreeType reads tables in many short pieces from a few places at once
    // (an index and its data): they are served from a few pages read whole.
    // A face whose glyphs are read one after the other (a character grid)
    // does better with more, larger pages.
    void setReadCache(unsigned long pageBytes, std::size_t pages);
    // Copies up to count bytes at offset; returns how many arrived.
    unsigned long read(unsigned long offset, unsigned char *buffer, unsigned long count);

    // Up to this size a face reads the whole file at once: one read costs
    // less than the many short ones FreeType makes, and FreeType and
    // HarfBuzz then read its tables in place rather than copying them.
    // Larger files (collections of scripts, CJK) are read piecemeal.
    static constexpr std::int64_t kReadWholeBytes = 256 * 1024;
    // The whole file in memory, read on first call when it is no larger than
    // kReadWholeBytes; nullptr otherwise. A file cut short since it was
    // opened is what the read found: size() follows it.
    const unsigned char *wholeBytes();

private:
    FontFile(int fd, std::int64_t size, std::int64_t mtime);
    int m_fd;
    std::int64_t m_size;
    std::int64_t m_mtime;
    struct Page {
        unsigned long start = 0;
        unsigned long length = 0; // short at the end of the file
        std::unique_ptr<unsigned char[]> bytes;
        std::uint64_t lastUse = 0;
    };
    template <typename ReadDirect> const Page &pageHolding(unsigned long start, const ReadDirect &readDirect);
    std::vector<Page> m_pages;
    unsigned long m_pageBytes = 4 * 1024;
    std::size_t m_pageCount = 4;
    std::uint64_t m_useClock = 0;
    std::unique_ptr<unsigned char[]> m_whole;
};

// An FT_Face together with the stream and file it reads from; the face is
// released before the stream it uses.
class Face {
public:
    // faceIndex may be -1 (to count the faces). nullptr when FreeType refuses.
    static std::unique_ptr<Face> open(const std::shared_ptr<FontFile> &file, long faceIndex);
    ~Face();
    Face(const Face &) = delete;
    Face &operator=(const Face &) = delete;

    FT_Face get() const { return m_face; }
    const std::shared_ptr<FontFile> &file() const { return m_file; }
    // Attaches metrics (a .pfm or .afm) read from another regular file.
    bool attach(const std::shared_ptr<FontFile> &metrics);
    // FT_Set_Char_Size (em height in 26.6 pixels) and FT_Select_Size, done
    // only when the face is not already at that size.
    bool setCharSize(FT_F26Dot6 size);
    bool selectStrike(int strike);
    // The HarfBuzz font over this face at its current size, shaping with
    // the glyph load flags the glyphs are drawn with; made on first use.
    hb_font_t *harfBuzzFont(int loadFlags);

private:
    Face() = default;
    std::shared_ptr<FontFile> m_file;
    std::unique_ptr<FT_StreamRec> m_stream;
    FT_Face m_face = nullptr;
    hb_font_t *m_hbFont = nullptr;
    FT_F26Dot6 m_charSize = 0; // 0: unknown
    int m_strike = -1;
    bool m_hbCurrent = false; // the HarfBuzz font knows the size and flags
    int m_hbLoadFlags = 0;
};

// A stream over a FontFile for one FreeType call or face; the caller keeps
// both alive while FreeType may read.
void initStream(FT_StreamRec &stream, FontFile &file);

} // namespace typoscope::freetype
