/*
 * Wraps FreeType for the font services: one process-wide FT_Library, font files held open by
 * descriptor and read either whole into memory or through a small least-recently-used page cache,
 * and Face objects that open an FT_Face over such a file. A Face shares ownership of its FontFile,
 * so the bytes or stream FreeType reads stay alive until the face is released. When wholeBytes()
 * succeeds the face is opened from memory; otherwise it gets its own FT_StreamRec, whose read
 * callback forwards to FontFile::read. Face also remembers the size last set, so repeating
 * setCharSize or selectStrike costs nothing, and it refreshes the HarfBuzz font only after the
 * size or the load flags change.
 */
#include "platform/linux/FreeTypeSupport.h"

#include "platform/PathCodec.h"
#include "platform/linux/RegularFile.h"

#include <hb-ft.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace typoscope::freetype {
namespace {

class LibraryHolder {
public:
    LibraryHolder()
    {
        // A failed init leaves the holder null; library() then returns null and Face::open refuses
        // every file.
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }
    ~LibraryHolder()
    {
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FT_Library get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

unsigned long readFromFontFile(FT_Stream stream, unsigned long offset, unsigned char *buffer, unsigned long count)
{
    auto *file = static_cast<FontFile *>(stream->descriptor.pointer);
    if (count == 0) // a seek: non-zero means the position is invalid
        return offset > stream->size ? 1 : 0;
    // The count actually copied is returned, and a short result is how an end of file or a read
    // error reaches FreeType. For a seek, with a stream size of 1000, offset 1000 succeeds (0) and
    // offset 1001 fails (1).
    return file->read(offset, buffer, count);
}

} // namespace

FT_Library library()
{
    // Never destroyed: faces owned by static objects may be released after
    // every other static is gone, and the system takes the memory back at exit.
    static const LibraryHolder *holder = new LibraryHolder;
    return holder->get();
}

std::shared_ptr<FontFile> FontFile::open(const QString &path)
{
    // An empty path is refused before any system call.
    if (path.isEmpty())
        return nullptr;
    struct stat info;
    int error = 0;
    const int fd = openRegularFileDescriptor(path, info, error);
    if (fd < 0)
        return nullptr;
    // The modification time is folded into nanoseconds: 1 s and 500 ns give 1000000500. The size
    // is the one stat saw, which wholeBytes may later shrink.
    return std::shared_ptr<FontFile>(
        new FontFile(fd, info.st_size, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec));
}

FontFile::FontFile(int fd, std::int64_t size, std::int64_t mtime) : m_fd(fd), m_size(size), m_mtime(mtime) {}

FontFile::~FontFile()
{
    ::close(m_fd);
}

const unsigned char *FontFile::wholeBytes()
{
    // An existing copy, or null for an empty or large file, is returned without reading; a 300 KiB
    // file is over the 256 KiB limit and stays on the page path.
    if (m_whole || m_size <= 0 || m_size > kReadWholeBytes)
        return m_whole.get();
    const auto size = static_cast<unsigned long>(m_size);
    auto bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
    // m_whole is still empty here, so a file smaller than a page goes through one cached page,
    // while a larger one goes straight to pread.
    const unsigned long got = read(0, bytes.get(), size);
    // Nothing arrived (the file was emptied or is unreadable): no copy is kept, so a later call
    // tries again.
    if (got == 0)
        return nullptr;
    // A shorter read means the file shrank since it was opened; size() now reports what was read,
    // so the memory handed to FreeType matches.
    m_size = static_cast<std::int64_t>(got);
    // From here on every read is served from m_whole, so the pages are dropped.
    m_pages.clear();
    m_whole = std::move(bytes);
    return m_whole.get();
}

unsigned long FontFile::read(unsigned long offset, unsigned char *buffer, unsigned long count)
{
    // With the whole file held, a read is a plain copy clamped to its end: size 100, offset 90 and
    // count 20 copy 10 bytes.
    if (m_whole) {
        const auto size = static_cast<unsigned long>(m_size);
        if (offset >= size)
            return 0;
        const unsigned long n = std::min(count, size - offset);
        std::memcpy(buffer, m_whole.get() + offset, n);
        return n;
    }
    // Loops because pread may return fewer bytes than asked. EINTR retries, while 0 (end of file)
    // or another error stops with what has arrived.
    auto readDirect = [this](unsigned long at, unsigned char *out, unsigned long length) {
        unsigned long done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<unsigned long>(n);
        }
        return done;
    };
    // A request of a page or more bypasses the cache and leaves its pages untouched.
    if (count >= m_pageBytes)
        return readDirect(offset, buffer, count);
    unsigned long done = 0;
    while (done < count) {
        const unsigned long at = offset + done;
        // Pages start at multiples of m_pageBytes. With 4096-byte pages, offset 5000 and count 200
        // are served from the page at 4096, and a read crossing 8192 continues in the next page.
        const Page &page = pageHolding(at - at % m_pageBytes, readDirect);
        if (at >= page.start + page.length)
            break; // past the end of the file
        const unsigned long n = std::min(count - done, page.start + page.length - at);
        std::memcpy(buffer + done, page.bytes.get() + (at - page.start), n);
        done += n;
    }
    return done;
}

template <typename ReadDirect>
const FontFile::Page &FontFile::pageHolding(unsigned long start, const ReadDirect &readDirect)
{
    // Each lookup advances the clock, so lastUse orders the pages by most recent use.
    ++m_useClock;
    Page *victim = nullptr;
    // One pass both finds a hit and picks the least recently used page as the victim.
    for (Page &page : m_pages) {
        if (page.bytes && page.start == start) {
            page.lastUse = m_useClock;
            return page;
        }
        if (!victim || page.lastUse < victim->lastUse)
            victim = &page;
    }
    // Until m_pageCount pages exist, a page is added instead of evicting. emplace_back may move
    // the vector, so victim is taken afresh from back().
    if (m_pages.size() < m_pageCount) {
        m_pages.emplace_back();
        victim = &m_pages.back();
    }
    if (!victim->bytes) // not value-initialised: the read fills what is used
        victim->bytes.reset(new unsigned char[m_pageBytes]);
    victim->start = start;
    // length is short at the end of the file and 0 past it, which read() treats as the end.
    victim->length = readDirect(start, victim->bytes.get(), m_pageBytes);
    victim->lastUse = m_useClock;
    return *victim;
}

void FontFile::setReadCache(unsigned long pageBytes, std::size_t pages)
{
    // Pages sized for the old setting are dropped, and 0 for either argument is raised to 1.
    m_pages.clear();
    m_pageBytes = std::max(1ul, pageBytes);
    m_pageCount = std::max<std::size_t>(1, pages);
}

void initStream(FT_StreamRec &stream, FontFile &file)
{
    // Zeroed first, so every field not set below, the position included, starts empty.
    std::memset(&stream, 0, sizeof stream);
    stream.size = static_cast<unsigned long>(file.size());
    stream.descriptor.pointer = &file;
    stream.read = readFromFontFile;
    stream.close = nullptr; // the FontFile outlives every face that reads it
}

std::unique_ptr<Face> Face::open(const std::shared_ptr<FontFile> &file, long faceIndex)
{
    FT_Library lib = library();
    if (!file || !lib)
        return nullptr;
    // The face takes its own reference to the file before FreeType sees it, so the bytes or the
    // stream outlive the FT_Face.
    std::unique_ptr<Face> face(new Face);
    face->m_file = file;
    FT_Open_Args args{};
    // A file no larger than kReadWholeBytes is opened from memory; a larger one, or one whose
    // whole read failed, gets a stream that reads through the page cache.
    if (const unsigned char *bytes = file->wholeBytes()) {
        // The FontFile, which owns the bytes, outlives the face.
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = bytes;
        args.memory_size = static_cast<FT_Long>(file->size());
    } else {
        face->m_stream = std::make_unique<FT_StreamRec>();
        initStream(*face->m_stream, *file);
        args.flags = FT_OPEN_STREAM;
        args.stream = face->m_stream.get();
    }
    FT_Face opened = nullptr;
    // On failure the partly built Face is destroyed; with m_face still null, its destructor
    // releases nothing from FreeType.
    if (FT_Open_Face(lib, &args, faceIndex, &opened) != 0 || !opened)
        return nullptr;
    face->m_face = opened;
    return face;
}

Face::~Face()
{
    if (m_hbFont)
        hb_font_destroy(m_hbFont); // drops its reference to the face first
    // FT_Done_Face runs in the body, before the members m_stream and m_file are destroyed, so
    // FreeType is done with the stream and the file before they go.
    if (m_face)
        FT_Done_Face(m_face);
}

bool Face::attach(const std::shared_ptr<FontFile> &metrics)
{
    if (!m_face || !metrics)
        return false;
    // The stream lives on this call's stack, which is enough only because FT_Attach_Stream reads
    // the metrics before it returns.
    FT_StreamRec stream;
    initStream(stream, *metrics);
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    return FT_Attach_Stream(m_face, &args) == 0;
}

bool Face::setCharSize(FT_F26Dot6 size)
{
    // Skips FreeType when the face is already at this size.
    if (m_charSize == size)
        return true;
    // Both remembered sizes are cleared before trying, so a failed call leaves neither recorded
    // and the next call tries again. The HarfBuzz font is marked stale either way.
    m_strike = -1;
    m_charSize = 0;
    m_hbCurrent = false;
    // 72 dpi both ways makes size count in 26.6 pixels: 12 px is 768.
    if (!m_face || FT_Set_Char_Size(m_face, 0, size, 72, 72) != 0)
        return false;
    m_charSize = size;
    return true;
}

bool Face::selectStrike(int strike)
{
    if (m_strike == strike)
        return true;
    // Selecting a strike forgets any char size set earlier, just as setCharSize forgets the
    // strike.
    m_charSize = 0;
    m_strike = -1;
    m_hbCurrent = false;
    if (!m_face || FT_Select_Size(m_face, strike) != 0)
        return false;
    m_strike = strike;
    return true;
}

hb_font_t *Face::harfBuzzFont(int loadFlags)
{
    // Made on first use; hb_ft_font_create_referenced takes its own reference to the FT_Face.
    if (!m_hbFont && m_face) {
        m_hbFont = hb_ft_font_create_referenced(m_face);
        m_hbCurrent = false;
    }
    // Refreshes HarfBuzz after a size change has cleared m_hbCurrent, or when glyphs are drawn
    // with other load flags.
    if (m_hbFont && (!m_hbCurrent || m_hbLoadFlags != loadFlags)) {
        hb_ft_font_set_load_flags(m_hbFont, loadFlags);
        hb_ft_font_changed(m_hbFont);
        m_hbCurrent = true;
        m_hbLoadFlags = loadFlags;
    }
    return m_hbFont;
}

} // namespace typoscope::freetype
