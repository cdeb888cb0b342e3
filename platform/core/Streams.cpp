/*
 * Implements the byte streams and file-system helpers declared in Streams.h. TStream builds exact
 * transfers, copying and size queries on the virtual Read, Write and Seek, so TMemoryStream and
 * TFileStream supply only those and SetSize. TMemoryStream keeps a realloc'd buffer whose capacity
 * grows through the virtual Realloc and the exact ReallocMemory, and it tracks size and position
 * apart from capacity. TFileStream wraps a C runtime handle opened with per-platform flags and
 * splits large transfers into chunks. WriteFileWhole ties them together: it writes through a
 * TFileStream into a temporary file, renames that over the target, and turns failures into
 * user-facing EFCreateError messages.
 */
#include "Streams.h"

#include "Encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace {

// Upper bound for the overflow checks made before a position, size or capacity is added to.
constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();

// Turns an errno value into the standard library's text for it, for the exception messages below.
String ErrnoText(int error) {
    return std::generic_category().message(error);
}

String PositionText(std::int64_t position) {
    return std::to_string(position);
}

}  // namespace

// ---- TStream ----------------------------------------------------------------------------------

std::int64_t TStream::Position() {
    // A zero move from the current position leaves the stream where it is and answers where that
    // is.
    return Seek(0, soFromCurrent);
}

// Measures by seeking to the end and back; the position is restored, so streams that do not
// override Size see no lasting change.
std::int64_t TStream::Size() {
    const std::int64_t position = Seek(0, soFromCurrent);
    const std::int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // A zero count succeeds without calling Read, so a null buffer with count 0 is accepted; any
    // short read, including one that meets the end of the stream, raises.
    if (count < 0) throw EReadError("Stream read error: negative count " + std::to_string(count));
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count < 0) throw EWriteError("Stream write error: negative count " + std::to_string(count));
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    if (!source) throw EStreamError("CopyFrom: no source stream");
    if (count < 0) throw EStreamError("CopyFrom: negative count " + std::to_string(count));
    // Count 0 means the whole source: it is rewound and measured, so its old position is lost; an
    // empty source then gives count 0 and nothing is copied.
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    constexpr std::int64_t kChunk = 64 * 1024;
    // The buffer holds at most 64 KiB and never more than count, so a 10-byte copy allocates 10
    // bytes; 150000 bytes go as 65536, 65536 and 18928.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(count, kChunk)));
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t n = std::min(left, kChunk);
        // ReadBuffer raises if the source ends early, leaving the chunks already written in this
        // stream.
        source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// ---- TMemoryStream ----------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() {
    // memory_ comes from realloc in ReallocMemory, so it is released with free; free of nullptr
    // does nothing for a stream that never allocated.
    std::free(memory_);
}

// Sizes the buffer exactly, with no rounding; callers that want rounding go through Realloc.
void TMemoryStream::ReallocMemory(std::int64_t capacity) {
    if (capacity < 0) throw EStreamError("Invalid memory stream capacity " + std::to_string(capacity));
    if (capacity == capacity_) return;
    // Capacity 0 frees the buffer and leaves memory_ null, which Memory() then reports.
    if (capacity == 0) {
        std::free(memory_);
        memory_ = nullptr;
        capacity_ = 0;
        return;
    }
    // Where size_t is narrower than 64 bits, a larger capacity cannot be passed to realloc, so it
    // is reported as out of memory instead of being truncated.
    if (static_cast<std::uint64_t>(capacity) > std::numeric_limits<std::size_t>::max())
        throw EStreamError("Out of memory while expanding memory stream");
    void* grown = std::realloc(memory_, static_cast<std::size_t>(capacity));
    // A failed realloc leaves the old block in place, so memory_ and capacity_ stay valid and
    // unchanged.
    if (!grown) throw EStreamError("Out of memory while expanding memory stream");
    memory_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
}

void TMemoryStream::Realloc(std::int64_t newCapacity) {
    // Only growth is rounded: a request rises to at least one and a half times the old capacity,
    // so capacity 100 and a need of 120 give 150, while a need of 400 stays 400. The check keeps
    // capacity_ + step from overflowing, and shrinking or 0 pass through exactly.
    if (newCapacity > capacity_) {
        const std::int64_t step = capacity_ / 2;
        if (capacity_ <= kMaxInt64 - step) newCapacity = std::max(newCapacity, capacity_ + step);
    }
    ReallocMemory(newCapacity);
}

// Growth may round up and a smaller need shrinks to exactly that size, both through the virtual
// Realloc; the check after it catches a descendant's Realloc that left less room than asked.
void TMemoryStream::Reserve(std::int64_t needed) {
    if (needed == capacity_) return;
    Realloc(needed);
    if (capacity_ < needed) throw EStreamError("Out of memory while expanding memory stream");
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    // Reading at or past the end, as after a Seek beyond the size, answers 0 without touching the
    // buffer.
    if (count <= 0 || position_ >= size_) return 0;
    // Clamped to the bytes left: size 10, position 7 and count 5 copy 3.
    const std::int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    // Rejects a write whose end position would not fit in 64 bits before any memory is touched.
    if (count > kMaxInt64 - position_)
        throw EWriteError("Stream write error: " + std::to_string(count) + " bytes at position " +
                          PositionText(position_));
    const std::int64_t end = position_ + count;
    // Capacity, not size, decides whether to grow, so writes into spare capacity do not
    // reallocate.
    if (end > capacity_) Reserve(end);
    // A position left past the end by Seek is reached by zero-filling the gap: size 10, position
    // 15 and 3 bytes clear bytes 10 to 14, copy to 15..17 and make the size 18.
    if (position_ > size_) std::memset(memory_ + size_, 0, static_cast<std::size_t>(position_ - size_));
    std::memcpy(memory_ + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    // Writing inside the content overwrites without shrinking the size.
    size_ = std::max(size_, end);
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
    case soFromBeginning: base = 0; break;
    case soFromCurrent: base = position_; break;
    case soFromEnd: base = size_; break;
    default: throw EStreamError("Invalid seek origin " + std::to_string(static_cast<int>(origin)));
    }
    // Positions past the end are allowed; negative ones and 64-bit overflow are not. With size 10,
    // Seek(-11, soFromEnd) raises and Seek(5, soFromEnd) gives 15.
    if ((offset > 0 && base > kMaxInt64 - offset) || base + offset < 0)
        throw EStreamError("Invalid stream position " + std::to_string(offset) + " from " +
                           PositionText(base));
    position_ = base + offset;
    return position_;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) throw EStreamError("Invalid stream size " + std::to_string(newSize));
    // Reserve reallocates whenever the new size differs from the capacity, so shrinking the size
    // also shrinks the buffer to exactly that size.
    Reserve(newSize);
    // New bytes are zeroed, so a grown stream shows no leftover buffer content; the position is
    // then clamped so it never lies past a shrunken end.
    if (newSize > size_) std::memset(memory_ + size_, 0, static_cast<std::size_t>(newSize - size_));
    size_ = newSize;
    if (position_ > size_) position_ = size_;
}

void TMemoryStream::Clear() {
    // Size and position are reset before Realloc(0) frees the buffer, so no state refers to freed
    // memory.
    size_ = 0;
    position_ = 0;
    Realloc(0);
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    if (!stream) throw EStreamError("LoadFromStream: no source stream");
    // Loading a stream into itself keeps the content and only rewinds; the general path would
    // resize the very buffer it reads from.
    if (stream == this) {
        position_ = 0;
        return;
    }
    stream->SetPosition(0);
    const std::int64_t count = stream->Size();
    // The buffer is sized to the source first, so the whole content is read into memory_ in one
    // ReadBuffer, which raises if the source delivers less than its Size.
    SetSize(count);
    position_ = 0;
    stream->ReadBuffer(memory_, count);
}

void TMemoryStream::LoadFromFile(const String& fileName) {
    // The file is opened read-only, with writers denied during the load where share modes apply.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SaveToStream(TStream* stream) {
    if (!stream) throw EStreamError("SaveToStream: no target stream");
    // Writes from the start of the buffer whatever position_ is, and leaves position_ unchanged.
    stream->WriteBuffer(memory_, size_);
}

void TMemoryStream::SaveToFile(const String& fileName) {
    // fmCreate truncates an existing file, so its old content is replaced, not merged.
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

// ---- TFileStream ------------------------------------------------------------------------------

namespace {

#ifdef _WIN32
using IoCount = unsigned int;
// Each C runtime read or write moves at most 1 GiB, so a chunk fits the int and unsigned int
// counts those calls take; larger transfers loop.
constexpr std::int64_t kMaxIo = 1 << 30;

std::wstring WidePath(const String& fileName) {
    const WideString wide = Utf8ToUtf16(fileName);
    return std::wstring(wide.begin(), wide.end());
}

// Picks the share bits (0x00F0) of the mode; fmShareCompat and fmShareExclusive both deny other
// readers and writers.
int ShareFlag(std::uint16_t mode) {
    switch (mode & 0x00F0) {
    case fmShareDenyWrite: return _SH_DENYWR;
    case fmShareDenyRead: return _SH_DENYRD;
    case fmShareDenyNone: return _SH_DENYNO;
    default: return _SH_DENYRW;  // exclusive and compat
    }
}
#else
constexpr std::int64_t kMaxIo = 1 << 30;
#endif

// Opens `fileName` with C runtime flags; answers the handle or -1 with errno set.
int OpenHandle(const String& fileName, int flags, std::uint16_t mode) {
#ifdef _WIN32
    int handle = -1;
    // _O_BINARY stops newline translation and _O_NOINHERIT keeps the handle out of child
    // processes; the returned error code is moved into errno so both platforms report failure the
    // same way.
    const errno_t error = _wsopen_s(&handle, WidePath(fileName).c_str(), flags | _O_BINARY | _O_NOINHERIT,
                                    ShareFlag(mode), _S_IREAD | _S_IWRITE);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return handle;
#else
    (void)mode;
    int handle;
    // O_CLOEXEC keeps the handle out of executed programs, the open is retried when a signal
    // interrupts it, and new files get 0666 less the process umask; the share mode has no POSIX
    // counterpart here.
    do {
        handle = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    return handle;
#endif
}

void CloseFileHandle(int handle) {
#ifdef _WIN32
    _close(handle);
#else
    ::close(handle);
#endif
}

// Answers false when fstat fails, so only a confirmed folder is rejected by the constructor.
bool IsFolderHandle(int handle) {
#ifdef _WIN32
    struct _stat64 info;
    return _fstat64(handle, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
#else
    struct stat info;
    return ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

std::int64_t SeekHandle(int handle, std::int64_t offset, int whence) {
#ifdef _WIN32
    return _lseeki64(handle, offset, whence);
#else
    return ::lseek(handle, static_cast<off_t>(offset), whence);
#endif
}

}  // namespace

TFileStream::TFileStream(const String& fileName, std::uint16_t mode) : fileName_(fileName) {
    // fmCreate sets all of its bits, so it is tested as a whole; the access nibble is read only
    // for open modes, and the values 3 to 15 there raise EFOpenError.
    const bool create = (mode & fmCreate) == fmCreate;
    int flags;
    if (create) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 0x000F) {
        case fmOpenRead: flags = O_RDONLY; break;
        case fmOpenWrite: flags = O_WRONLY; break;
        case fmOpenReadWrite: flags = O_RDWR; break;
        default:
            throw EFOpenError("Cannot open file \"" + fileName + "\". Invalid file mode " +
                              std::to_string(mode));
        }
    }
    const String verb = create ? "Cannot create file \"" : "Cannot open file \"";
    // Raises the exception class that matches the mode, so a caller catching EFCreateError sees
    // create failures only.
    auto fail = [&](const String& reason) -> void {
        if (create) throw EFCreateError(verb + fileName + "\". " + reason);
        throw EFOpenError(verb + fileName + "\". " + reason);
    };
    if (fileName.empty()) fail("The file name is empty");
    // The C runtime takes a name only up to its first NUL, so such a name would open a different
    // file; it is refused instead.
    if (fileName.find('\0') != String::npos) fail("The file name contains a NUL character");
    handle_ = OpenHandle(fileName, flags, mode);
    // errno is read right after the open, before another call can change it.
    if (handle_ < 0) fail(ErrnoText(errno));
    // Opening a folder read-only can succeed on POSIX, so the handle is checked after opening,
    // closed, and the failure reported with the EISDIR text.
    if (IsFolderHandle(handle_)) {
        CloseFileHandle(handle_);
        handle_ = -1;
        fail(ErrnoText(EISDIR));
    }
}

TFileStream::~TFileStream() {
    if (handle_ >= 0) CloseFileHandle(handle_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // Loops until count bytes are moved or read reports the end with 0, retrying a chunk that a
    // signal interrupted on POSIX; a short result is returned, and ReadBuffer turns it into an
    // error.
    while (done < count) {
        const std::int64_t chunk = std::min(count - done, kMaxIo);
#ifdef _WIN32
        const int n = _read(handle_, bytes + done, static_cast<IoCount>(chunk));
#else
        const ssize_t n = ::read(handle_, bytes + done, static_cast<std::size_t>(chunk));
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n < 0) throw EReadError("Cannot read file \"" + fileName_ + "\". " + ErrnoText(errno));
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // Same loop as Read; a write that moves 0 bytes stops the loop and returns the short count
    // without setting errno, which WriteBuffer turns into EWriteError.
    while (done < count) {
        const std::int64_t chunk = std::min(count - done, kMaxIo);
#ifdef _WIN32
        const int n = _write(handle_, bytes + done, static_cast<IoCount>(chunk));
#else
        const ssize_t n = ::write(handle_, bytes + done, static_cast<std::size_t>(chunk));
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n < 0) throw EWriteError("Cannot write file \"" + fileName_ + "\". " + ErrnoText(errno));
        if (n == 0) break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    int whence;
    switch (origin) {
    case soFromBeginning: whence = SEEK_SET; break;
    case soFromCurrent: whence = SEEK_CUR; break;
    case soFromEnd: whence = SEEK_END; break;
    default: throw EStreamError("Invalid seek origin " + std::to_string(static_cast<int>(origin)));
    }
    // The C runtime allows positions past the end and fails on a negative result, matching the
    // rule TStream states for Seek.
    const std::int64_t position = SeekHandle(handle_, offset, whence);
    if (position < 0)
        throw EStreamError("Cannot seek in file \"" + fileName_ + "\" to " + std::to_string(offset) +
                           ". " + ErrnoText(errno));
    return position;
}

void TFileStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) throw EStreamError("Invalid stream size " + std::to_string(newSize));
    // The position is taken first so it can be pulled back when the file shrinks below it:
    // position 100 and SetSize(40) leave it at 40, while a position inside the new size stays.
    const std::int64_t position = Position();
#ifdef _WIN32
    const int error = _chsize_s(handle_, newSize);
#else
    // ftruncate reports through errno, which is taken into error at once so both platforms share
    // one check.
    const int error = ::ftruncate(handle_, static_cast<off_t>(newSize)) == 0 ? 0 : errno;
#endif
    if (error != 0)
        throw EStreamError("Cannot change the size of file \"" + fileName_ + "\". " + ErrnoText(error));
    if (position > newSize) Seek(newSize, soFromBeginning);
}

// ---- File-system helpers ----------------------------------------------------------------------

namespace fs = std::filesystem;

// On Windows the UTF-8 text becomes UTF-16 for std::filesystem; elsewhere the bytes are used as
// they are.
fs::path Utf8ToPath(const String& fileName) {
#ifdef _WIN32
    const WideString wide = Utf8ToUtf16(fileName);
    return fs::path(std::wstring(wide.begin(), wide.end()));
#else
    return fs::path(fileName);
#endif
}

String PathToUtf8(const fs::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    return Utf16ToUtf8(WideString(wide.begin(), wide.end()));
#else
    return path.native();
#endif
}

bool FileExists(const String& fileName) {
    if (fileName.empty()) return false;
    std::error_code error;
    const fs::file_status status = fs::status(Utf8ToPath(fileName), error);
    // fs::status follows symbolic links, so a link to a file counts; any error, a missing path
    // included, answers false.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool DirectoryExists(const String& dirName) {
    if (dirName.empty()) return false;
    std::error_code error;
    return fs::is_directory(Utf8ToPath(dirName), error);
}

bool CreateDir(const String& dirName) {
    if (dirName.empty()) return false;
    std::error_code error;
    // create_directory answers false when the folder already exists, so an existing folder is not
    // a success here.
    return fs::create_directory(Utf8ToPath(dirName), error) && !error;
}

bool ForceDirectories(const String& dirName) {
    if (dirName.empty()) return false;
    std::error_code error;
    const fs::path path = Utf8ToPath(dirName);
    // The error from create_directories is ignored; the answer is whether a folder stands there
    // afterwards, so an existing folder gives true.
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
}

bool DeleteFileUtf8(const String& fileName) {
    // Checking FileExists first keeps fs::remove, which also deletes empty folders, away from
    // folders.
    if (!FileExists(fileName)) return false;
    std::error_code error;
    return fs::remove(Utf8ToPath(fileName), error) && !error;
}

bool RenameFile(const String& oldName, const String& newName) {
    if (oldName.empty() || newName.empty()) return false;
    std::error_code error;
    const fs::path to = Utf8ToPath(newName);
    // symlink_status does not follow links, so even a dangling link at the new name counts as
    // taken; fs::rename would otherwise replace an existing file.
    if (fs::exists(fs::symlink_status(to, error))) return false;
    fs::rename(Utf8ToPath(oldName), to, error);
    return !error;
}

String ExpandFileName(const String& fileName) {
    if (fileName.empty()) return fileName;
    std::error_code error;
    // The name is made absolute against the current directory, then "." and ".." are resolved
    // lexically without looking at the disk; on error it comes back unchanged.
    fs::path path = fs::absolute(Utf8ToPath(fileName), error);
    if (error) return fileName;
    return PathToUtf8(path.lexically_normal());
}

namespace {

bool IsDelimiter(char c) {
    return c == '\\' || c == '/';
}

// Index just after the last '\' or '/', or 0 when there is none: 2 for "a/b.txt", 0 for "x.txt".
std::size_t NameStart(const String& fileName) {
    std::size_t i = fileName.size();
    while (i > 0 && !IsDelimiter(fileName[i - 1])) --i;
    return i;
}

// Position of the extension's '.', or npos when the name has none.
std::size_t ExtensionStart(const String& fileName) {
    const std::size_t dot = fileName.rfind('.');
    // A dot before the name start belongs to a folder, so "d.x/file" has no extension while
    // "a/b.txt" gives 3; a name that starts with '.' is its own whole extension.
    if (dot == String::npos || dot < NameStart(fileName)) return String::npos;
    return dot;
}

}  // namespace

String ExtractFilePath(const String& fileName) {
    return fileName.substr(0, NameStart(fileName));
}

String ExtractFileName(const String& fileName) {
    return fileName.substr(NameStart(fileName));
}

String ExtractFileExt(const String& fileName) {
    const std::size_t dot = ExtensionStart(fileName);
    return dot == String::npos ? String() : fileName.substr(dot);
}

String ChangeFileExt(const String& fileName, const String& extension) {
    const std::size_t dot = ExtensionStart(fileName);
    // The extension brings its own dot: "a.txt" with ".bak" gives "a.bak", and "README" with ".md"
    // gives "README.md".
    return (dot == String::npos ? fileName : fileName.substr(0, dot)) + extension;
}

String IncludeTrailingPathDelimiter(const String& path) {
    // An empty path gives the delimiter alone.
    if (!path.empty() && IsDelimiter(path.back())) return path;
    return path + PathDelim;
}

// ---- Whole-file writes ------------------------------------------------------------------------

namespace {

// Why a file could not be made, in the user's words, judged from the name and the file system.
String WhyNotCreated(const String& fileName, int error) {
    // Causes are tried from the most specific to the general: a bad character in the name, a
    // missing folder, a full disk, a folder with the file's name, and otherwise a folder that
    // cannot be written.
    const String name = ExtractFileName(fileName);
    // Control characters, NUL included, are caught by the first test before strchr, which would
    // otherwise match its own terminator.
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("<>:\"|?*/", c)) return "文件名中有文件名不能使用的字符";
    const String folder = ExtractFilePath(fileName);
    if (!folder.empty() && !DirectoryExists(folder)) return "文件夹“" + folder + "”不存在";
    if (error == ENOSPC) return "磁盘已满";
    if (DirectoryExists(fileName)) return "已经有一个同名的文件夹";
    return "文件所在的文件夹不能写入";
}

// Whether a write that failed with `error` into a file of `folder` met a full disk: the system said
// so, or the disk has (almost) no room left (a short write sets no error).
bool DiskFull(const std::filesystem::path& folder, int error) {
    if (error == ENOSPC) return true;
    std::error_code ec;
    // An empty folder means the current directory; if the free space cannot be read, only ENOSPC
    // counts as full.
    const std::filesystem::space_info space = std::filesystem::space(folder.empty() ? "." : folder, ec);
    // Under 1 MiB available counts as full, because a write that stopped at 0 bytes leaves no
    // error code.
    return !ec && space.available < 1024 * 1024;
}

[[noreturn]] void NotWritten(const String& fileName, const String& cause) {
    throw EFCreateError("文件“" + fileName + "”没有写入：" + cause + "。原有的文件没有改变。");
}

}  // namespace

void WriteFileWhole(const String& fileName, const std::function<void(TStream& stream)>& write) {
    namespace fs = std::filesystem;
    const fs::path target = Utf8ToPath(fileName);
    fs::path temporary = target;
    // The temporary file sits beside the target so the final rename stays on one file system:
    // "data.bin" is first written as "data.bin.part".
    temporary += ".part";
    auto removeTemporary = [&] {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    };
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(PathToUtf8(temporary), fmCreate);
    } catch (const EFCreateError&) {
        // errno is captured first in the handler so later calls cannot overwrite the value
        // WhyNotCreated uses.
        const int error = errno;
        NotWritten(fileName, WhyNotCreated(fileName, error));
    }
    try {
        write(*file);
        // The stream is closed before the rename so no handle is left open on the temporary file.
        file.reset();
    } catch (const EWriteError&) {
        // errno is saved before closing and removing the temporary file can change it.
        const int error = errno;
        file.reset();
        removeTemporary();
        NotWritten(fileName, DiskFull(target.parent_path(), error) ? String("磁盘已满") : String("写入时出错"));
    } catch (...) {
        file.reset();
        removeTemporary();
        throw;
    }
    std::error_code error;
    // The target is changed only by this rename, so every earlier failure leaves an existing file
    // as it was.
    fs::rename(temporary, target, error);
    if (error) {
        removeTemporary();
        NotWritten(fileName, "这个文件正被其他程序使用，或者是只读的");
    }
}
