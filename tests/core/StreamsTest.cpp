// Streams and file-system helpers: position and size boundaries, short transfers, the growth
// seam of TMemoryStream, file open failures, Chinese file names and the path helpers.
#include "Streams.h"
#include "GridTypesEh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under the system temp directory, named with a random number, and
// deletes the whole tree when the object goes out of scope, so tests do not share files.
class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() / ("vestrel-streams-" + std::to_string(std::random_device{}()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    String Path() const { return PathToUtf8(path_); }
    // Names go through Utf8ToPath and PathToUtf8, so Chinese or Hangul names reach the file system
    // as real characters.
    String File(const String& name) const { return PathToUtf8(path_ / Utf8ToPath(name)); }

private:
    fs::path path_;
};

// Reads the whole file in binary mode; if the file cannot be opened, the iterator range is empty
// and the result is an empty string.
std::string ReadBytes(const String& fileName) {
    std::ifstream in(Utf8ToPath(fileName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const String& fileName, const std::string& bytes) {
    // Binary mode stops any newline translation, so the bytes on disk are exactly `bytes`.
    std::ofstream out(Utf8ToPath(fileName), std::ios::binary);
    out << bytes;
}

std::string Content(TMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

void WriteText(TStream& stream, const std::string& text) {
    // WriteBuffer, not Write, so a short write raises EWriteError instead of returning a smaller
    // count.
    stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// A stream that takes at most `room` bytes, for short writes.
class TFullStream : public TMemoryStream {
public:
    explicit TFullStream(std::int64_t room) : room_(room) {}
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        // Caps the write at the room left after the current Size, not the position. With room 3,
        // writing "abcd" to an empty stream stores 3 bytes, so WriteBuffer sees 3 < 4 and raises.
        // A count of 0 returns 0 without raising.
        const std::int64_t n = std::min(count, room_ - Size());
        return n <= 0 ? 0 : TMemoryStream::Write(buffer, n);
    }

private:
    std::int64_t room_;
};


// ---- TMemoryStream ----

TEST(TMemoryStreamTest, SeekAndPositionBoundaries) {
    TMemoryStream stream;
    WriteText(stream, "abcde");
    struct Case {
        const char* name;
        std::int64_t offset;
        TSeekOrigin origin;
        std::int64_t position;  // -1: raises, position unchanged
    };
    // The cases run in order on one stream, each from the position the last one left. 0 → 4 (end
    // minus 1) → 6 → 5 → 10 → raise (stays 10) → raise (-6 from size 5) → 7 (10 minus 3).
    const Case cases[] = {
        {"start", 0, soFromBeginning, 0},
        {"last byte from end", -1, soFromEnd, 4},
        {"forward from current", 2, soFromCurrent, 6},  // from 4
        {"end", 0, soFromEnd, 5},
        {"past the end", 10, soFromBeginning, 10},
        {"before the start", -1, soFromBeginning, -1},
        {"before the start from end", -6, soFromEnd, -1},
        {"back from current", -3, soFromCurrent, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is recorded first so a raising seek can be shown to leave it unmoved.
        const std::int64_t before = stream.Position();
        if (c.position < 0) {
            EXPECT_THROW(stream.Seek(c.offset, c.origin), EStreamError);
            EXPECT_EQ(stream.Position(), before);
        } else {
            EXPECT_EQ(stream.Seek(c.offset, c.origin), c.position);
            EXPECT_EQ(stream.Position(), c.position);
        }
        // No seek changes Size, not even one to 10, past the end.
        EXPECT_EQ(stream.Size(), 5);
    }
}

TEST(TMemoryStreamTest, ReadsStopAtTheEndAndWritesPastItFillWithZeros) {
    TMemoryStream stream;
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    // An empty stream has allocated nothing, so Memory is null.
    EXPECT_EQ(stream.Memory(), nullptr);

    WriteText(stream, "abc");
    stream.SetPosition(1);
    EXPECT_EQ(stream.Read(buffer, 8), 2);  // short read at the end
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    // A negative count reads nothing rather than raising.
    EXPECT_EQ(stream.Read(buffer, -1), 0);

    stream.SetPosition(5);
    EXPECT_EQ(stream.Read(buffer, 1), 0);  // past the end
    // Writing at 5 when Size is 3 fills bytes 3 and 4 with zeros, giving a size of 6.
    WriteText(stream, "Z");
    EXPECT_EQ(Content(stream), std::string("abc\0\0Z", 6));

    stream.SetSize(2);  // shrinking pulls the position back to the end
    EXPECT_EQ(stream.Position(), 2);
    stream.SetSize(4);  // growing adds zeros, keeps the position
    EXPECT_EQ(Content(stream), std::string("ab\0\0", 4));
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_THROW(stream.SetSize(-1), EStreamError);

    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    // Clear frees the buffer, not just the contents: Capacity drops to 0.
    EXPECT_EQ(stream.Capacity(), 0);
}

TEST(TMemoryStreamTest, ShortTransfersRaise) {
    TMemoryStream stream;
    WriteText(stream, "abcd");
    stream.SetPosition(0);
    char buffer[8];
    // Only 4 bytes exist, so asking ReadBuffer for 5 raises EReadError.
    EXPECT_THROW(stream.ReadBuffer(buffer, 5), EReadError);
    stream.SetPosition(0);
    stream.ReadBuffer(buffer, 4);
    stream.ReadBuffer(buffer, 0);  // nothing left, nothing asked: fine
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);

    TFullStream full(3);
    EXPECT_THROW(WriteText(full, "abcd"), EWriteError);
    // An empty write asks for nothing, so a full stream accepts it.
    EXPECT_NO_THROW(WriteText(full, ""));
}

TEST(TMemoryStreamTest, CopyFrom) {
    TMemoryStream source;
    WriteText(source, "0123456789");
    source.SetPosition(7);

    TMemoryStream whole;
    // A count of 0 ignores the source's position 7 and copies all 10 bytes.
    EXPECT_EQ(whole.CopyFrom(&source, 0), 10);  // 0: everything, from the start
    EXPECT_EQ(Content(whole), "0123456789");

    source.SetPosition(2);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(&source, 3), 3);  // from the current position
    EXPECT_EQ(Content(part), "234");
    // A positive count reads from the source's current position and moves it forward: 2 + 3 = 5.
    EXPECT_EQ(source.Position(), 5);

    EXPECT_THROW(part.CopyFrom(&source, 6), EReadError);  // only 5 left

    TMemoryStream big;
    std::string bytes(200000, 'x');
    // Each byte depends on its index (i * 7, cut to a char), so a chunk copied out of order or
    // twice would not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    WriteText(big, bytes);
    TMemoryStream copy;
    copy.CopyFrom(&big, 0);  // more than one chunk
    EXPECT_EQ(Content(copy), bytes);
}

TEST(TMemoryStreamTest, GrowthPolicyIsTheRealloc) {
    struct Case {
        std::int64_t size;
        std::int64_t capacity;
    };
    // TMemoryStreamEh rounds capacity up to whole 8192-byte steps: 1 and 8192 take one step, 8193
    // takes two (16384), and 20000 takes three (24576).
    const Case cases[] = {{1, 8192}, {8192, 8192}, {8193, 16384}, {20000, 24576}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TMemoryStreamEh stream;
        const std::string bytes(static_cast<std::size_t>(c.size), 'q');
        WriteText(stream, bytes);
        EXPECT_EQ(stream.Capacity(), c.capacity);
        EXPECT_EQ(Content(stream), bytes);
    }
    // Shrinking keeps whole steps; nothing left frees the buffer.
    TMemoryStreamEh shrinking;
    WriteText(shrinking, std::string(20000, 'q'));
    // 100 bytes need one step, so capacity drops from 24576 to 8192 while the first 100 bytes
    // stay.
    shrinking.SetSize(100);
    EXPECT_EQ(shrinking.Capacity(), 8192);
    EXPECT_EQ(Content(shrinking), std::string(100, 'q'));
    shrinking.SetSize(0);
    EXPECT_EQ(shrinking.Capacity(), 0);
    EXPECT_EQ(shrinking.Memory(), nullptr);

    // Both grow geometrically: far fewer reallocations than pieces. (The stepped stream once grew by
    // one step per piece, so a copy of 65,000 grid rows copied its whole buffer thousands of times.)
    struct Writer {
        const char* name;
        std::unique_ptr<TMemoryStream> stream;
        std::size_t piece;
        int pieces;
    };
    // The plain stream takes 100000 one-byte writes; the stepped one takes 256 pieces of 64 KiB,
    // 16 MiB in all.
    Writer writers[] = {{"plain, bytes", std::make_unique<TMemoryStream>(), 1, 100000},
                        {"stepped, 64 KiB pieces", std::make_unique<TMemoryStreamEh>(), 65536, 256}};
    for (Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string piece(w.piece, 'x');
        int reallocations = 0;
        std::int64_t capacity = 0;
        for (int i = 0; i < w.pieces; ++i) {
            WriteText(*w.stream, piece);
            // Each change in Capacity counts as one reallocation; fewer than 40 over hundreds or
            // thousands of writes needs growth that multiplies the buffer.
            if (w.stream->Capacity() != capacity) ++reallocations;
            capacity = w.stream->Capacity();
            // ASSERT stops this writer at the first capacity below Size, so a failing case does
            // not flood the output.
            ASSERT_GE(capacity, w.stream->Size());
        }
        EXPECT_LT(reallocations, 40);
    }
}

// The block stream holds what is written across block borders, in order, and reused after being
// emptied; it is written only at its end.
TEST(TBlockStreamTest, KeepsEveryByteAcrossBlocksAndIsWrittenAtItsEnd) {
    const std::size_t block = TBlockStreamEh::kBlockSize;
    std::string bytes(2 * block + 12345, '\0');
    // The byte at i comes from i * 131 + i / 7, so no piece size repeats the pattern and a block
    // copied to the wrong place shows.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
    // The pieces start just under, at, and just over the block size, so writes cross block borders
    // at many offsets.
    const std::size_t pieces[] = {4093, block - 1, block, block + 1};
    TBlockStreamEh stream;
    for (std::size_t piece : pieces) {
        SCOPED_TRACE(piece);
        stream.SetSize(0);  // emptied: the next content starts at 0
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            stream.WriteBuffer(bytes.data() + at, static_cast<std::int64_t>(std::min(piece, bytes.size() - at)));
        ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(stream.Position(), stream.Size());
        std::string copied(bytes.size(), '\0');
        // CopyTo fills a buffer the caller has already sized to Size().
        stream.CopyTo(copied.data());
        EXPECT_EQ(copied, bytes);
        TMemoryStream written;
        stream.WriteTo(&written);
        EXPECT_EQ(Content(written), bytes);
    }

    // Shorter drops the rest, longer adds zeros; only the end is a position.
    stream.SetSize(block + 2);
    stream.SetSize(block + 4);
    // The buffer is filled with 'x', so the two zeros at the end must come from growing the
    // stream.
    std::string copied(block + 4, 'x');
    stream.CopyTo(copied.data());
    EXPECT_EQ(copied, bytes.substr(0, block + 2) + std::string(2, '\0'));
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    // The only position allowed is the end; seeking zero from the end returns Size.
    EXPECT_EQ(stream.Seek(0, soFromEnd), static_cast<std::int64_t>(block + 4));
    EXPECT_THROW(stream.Seek(0, soFromBeginning), EStreamError);
    EXPECT_THROW(stream.Seek(-1, soFromCurrent), EStreamError);
    EXPECT_THROW(stream.SetSize(-1), EStreamError);
}

TEST(TMemoryStreamTest, LoadAndSave) {
    TempFolder folder;
    // A Chinese file name checks that SaveToFile and LoadFromFile go through the UTF-8 path
    // conversion.
    const String fileName = folder.File("数据.bin");
    TMemoryStream stream;
    // An embedded NUL and a 0xFF byte show that the content is written and read as binary.
    WriteText(stream, std::string("a\0b\xFF", 4));
    stream.SaveToFile(fileName);
    EXPECT_EQ(ReadBytes(fileName), std::string("a\0b\xFF", 4));

    TMemoryStream loaded;
    // The old content is longer than the file, so loading must replace it entirely, not just
    // overwrite its start.
    WriteText(loaded, "old content that is longer");
    loaded.LoadFromFile(fileName);
    EXPECT_EQ(Content(loaded), std::string("a\0b\xFF", 4));
    EXPECT_EQ(loaded.Position(), 0);

    loaded.SetPosition(3);
    loaded.LoadFromStream(&loaded);  // from itself: content kept, rewound
    EXPECT_EQ(Content(loaded), std::string("a\0b\xFF", 4));
    EXPECT_EQ(loaded.Position(), 0);

    stream.SetPosition(2);  // saving ignores the position
    TMemoryStream target;
    stream.SaveToStream(&target);
    EXPECT_EQ(target.Size(), 4);

    // A missing file raises EFOpenError, not a generic stream error.
    EXPECT_THROW(loaded.LoadFromFile(folder.File("missing.bin")), EFOpenError);
}

// ---- TFileStream ----

TEST(TFileStreamTest, CreateWriteSeekReadResize) {
    TempFolder folder;
    const String fileName = folder.File("配置-한국어.dat");  // Hangul has no GBK code
    // Content already on disk lets the test show that fmCreate empties the file.
    WriteBytes(fileName, "previous content");
    {
        TFileStream stream(fileName, fmCreate);  // truncates
        EXPECT_EQ(stream.Size(), 0);
        WriteText(stream, "hello world");
        // Size 11 minus 5 gives position 6, the start of "world".
        EXPECT_EQ(stream.Seek(-5, soFromEnd), 6);
        char buffer[16] = {};
        EXPECT_EQ(stream.Read(buffer, 16), 5);  // short read at the end
        EXPECT_EQ(std::string(buffer, 5), "world");
        EXPECT_EQ(stream.Read(buffer, 16), 0);
        EXPECT_THROW(stream.Seek(-1, soFromBeginning), EStreamError);
        // Shrinking below position 11 pulls the position back to the new end, 5.
        stream.SetSize(5);
        EXPECT_EQ(stream.Position(), 5);
        EXPECT_EQ(stream.Size(), 5);
        EXPECT_EQ(stream.FileName(), fileName);
    }
    // Leaving the scope closes the file, so ReadBytes sees what was written.
    EXPECT_EQ(ReadBytes(fileName), "hello");
    {
        TFileStream stream(fileName, fmOpenReadWrite | fmShareDenyNone);
        stream.Seek(0, soFromEnd);
        WriteText(stream, "!");
    }
    EXPECT_EQ(ReadBytes(fileName), "hello!");
    {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        char buffer[8];
        // The file holds 6 bytes, so a 7-byte ReadBuffer raises.
        EXPECT_THROW(stream.ReadBuffer(buffer, 7), EReadError);
        EXPECT_THROW(WriteText(stream, "x"), EWriteError);  // opened for reading only
    }
    EXPECT_EQ(ReadBytes(fileName), "hello!");
    std::vector<String> names;
    for (const auto& entry : fs::directory_iterator(Utf8ToPath(folder.Path())))
        names.push_back(PathToUtf8(entry.path().filename()));
    // Exactly one entry, with exactly this name, shows no extra file was created under a converted
    // name.
    EXPECT_EQ(names, std::vector<String>{"配置-한국어.dat"});
}

TEST(TFileStreamTest, OpenFailuresNameTheFile) {
    TempFolder folder;
    const String missing = folder.File("missing.txt");
    // The name points inside a folder that does not exist, so creating the file must fail.
    const String inMissingFolder = folder.File("no-folder") + PathDelim + "x.txt";
    const String aFolder = folder.File("sub");
    fs::create_directory(Utf8ToPath(aFolder));
    struct Case {
        const char* name;
        String fileName;
        std::uint16_t mode;
        bool create;
    };
    const Case cases[] = {
        {"missing file", missing, fmOpenRead, false},
        {"missing file for writing", missing, fmOpenWrite, false},
        {"folder as file", aFolder, fmOpenRead | fmShareDenyNone, false},
        {"folder as file, read-write", aFolder, fmOpenReadWrite, false},
        {"create in a missing folder", inMissingFolder, fmCreate, true},
        {"create over a folder", aFolder, fmCreate, true},
        {"empty name", "", fmOpenRead, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every message must start with this prefix, which quotes the file name, and have a reason
        // after it.
        const String prefix = (c.create ? "Cannot create file \"" : "Cannot open file \"") + c.fileName + "\". ";
        try {
            TFileStream stream(c.fileName, c.mode);
            // A constructor that returns instead of raising is itself a failure.
            ADD_FAILURE() << "opened";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create);
            EXPECT_EQ(e.Message.substr(0, prefix.size()), prefix);
            EXPECT_GT(e.Message.size(), prefix.size());  // a reason follows
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create);
            EXPECT_EQ(e.Message.substr(0, prefix.size()), prefix);
            EXPECT_GT(e.Message.size(), prefix.size());
        }
    }
    // Failed opens and creates leave the disk as they found it: no file appears and the folder is
    // not replaced.
    EXPECT_FALSE(FileExists(missing));
    EXPECT_TRUE(DirectoryExists(aFolder));
}

// ---- File-system helpers ----

TEST(FileHelpersTest, PathPartsWithEitherDelimiter) {
    struct Case {
        const char* name;
        String fileName;
        String path, file, ext, changed;  // changed: ChangeFileExt(fileName, ".bak")
    };
    // Either '\\' or '/' ends the path part, and the extension starts at the last dot after it.
    // "dir/sub\\x.tar.gz" splits into "dir/sub\\" and "x.tar.gz" with extension ".gz", so only
    // ".gz" is replaced. For ".hidden" the whole name counts as the extension.
    const Case cases[] = {
        {"Windows path", "C:\\App\\Config.ini", "C:\\App\\", "Config.ini", ".ini", "C:\\App\\Config.bak"},
        {"POSIX path, dot in a folder", "/home/a.b/file", "/home/a.b/", "file", "", "/home/a.b/file.bak"},
        {"mixed delimiters", "dir/sub\\x.tar.gz", "dir/sub\\", "x.tar.gz", ".gz", "dir/sub\\x.tar.bak"},
        {"no folder", "noext", "", "noext", "", "noext.bak"},
        {"Chinese", "数据\\名字.txt", "数据\\", "名字.txt", ".txt", "数据\\名字.bak"},
        {"folder only", "dir\\", "dir\\", "", "", "dir\\.bak"},
        {"dot file", "a/.hidden", "a/", ".hidden", ".hidden", "a/.bak"},
        {"empty", "", "", "", "", ".bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.fileName), c.path);
        EXPECT_EQ(ExtractFileName(c.fileName), c.file);
        EXPECT_EQ(ExtractFileExt(c.fileName), c.ext);
        EXPECT_EQ(ChangeFileExt(c.fileName, ".bak"), c.changed);
        // For every case, the path part plus the name part rebuild the input exactly.
        EXPECT_EQ(ExtractFilePath(c.fileName) + ExtractFileName(c.fileName), c.fileName);
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("a"), String("a") + PathDelim);
    // A name that already ends in either delimiter is returned unchanged.
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
}

TEST(FileHelpersTest, FoldersAndFiles) {
    TempFolder folder;
    const String dir = folder.File("导出");
    const String nested = folder.File("a") + PathDelim + "b" + PathDelim + "c";
    const String file = folder.File("文件.txt");
    const String other = folder.File("other.txt");

    EXPECT_TRUE(CreateDir(dir));
    // CreateDir makes one level and returns false if that level already exists.
    EXPECT_FALSE(CreateDir(dir));  // exists already
    EXPECT_TRUE(DirectoryExists(dir));
    EXPECT_FALSE(FileExists(dir));
    EXPECT_FALSE(CreateDir(nested));  // parent missing
    EXPECT_TRUE(ForceDirectories(nested));
    // ForceDirectories makes every missing level and still returns true when all of them exist.
    EXPECT_TRUE(ForceDirectories(nested));
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_FALSE(CreateDir(""));
    EXPECT_FALSE(ForceDirectories(""));

    WriteBytes(file, "1");
    WriteBytes(other, "2");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    // A file in place of one of the folders makes ForceDirectories fail.
    EXPECT_FALSE(ForceDirectories(file + PathDelim + "x"));

    EXPECT_FALSE(RenameFile(file, other));  // never replaces
    // The failed rename left the target's content untouched.
    EXPECT_EQ(ReadBytes(other), "2");
    const String renamed = folder.File("改名.txt");
    EXPECT_TRUE(RenameFile(file, renamed));
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(ReadBytes(renamed), "1");

    EXPECT_FALSE(DeleteFile(dir));  // never a folder
    EXPECT_TRUE(DirectoryExists(dir));
    EXPECT_TRUE(DeleteFile(renamed));
    // A second delete finds nothing and returns false.
    EXPECT_FALSE(DeleteFile(renamed));
    EXPECT_FALSE(FileExists(renamed));
}

TEST(FileHelpersTest, ExpandFileName) {
    // The expected name is the current directory plus the relative parts, with ".." and "."
    // removed by lexically_normal.
    const String expected = PathToUtf8((fs::current_path() / "b" / "c.ini").lexically_normal());
    EXPECT_EQ(ExpandFileName(String("a") + PathDelim + ".." + PathDelim + "b" + PathDelim + "." + PathDelim + "c.ini"),
              expected);
    EXPECT_TRUE(fs::path(Utf8ToPath(ExpandFileName("x.ini"))).is_absolute());
    // An empty name is not turned into the current directory.
    EXPECT_EQ(ExpandFileName(""), "");
}

}  // namespace
