// The skin archive: the LZHUF decoder against hand-made and independently made streams, the
// encoder through round trips, and the container reader against hostile containers.
#include "../TestDataPaths.h"
#include "LzhufModel.h"
#include "SkinArchive.h"
#include "SkinArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each character becomes one byte and no terminator is added, so FromText("ab") gives exactly two
// bytes.
Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A missing fixture records a failed expectation but still returns, with no bytes, so the size
// assertions of the caller fail next instead of the test stopping here.
Bytes ReadFixture(const char* name) {
    const std::filesystem::path path = std::filesystem::path(TestDataFolder()) / "core" / "skin" / name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    // The extra parentheses around the first iterator keep this a variable definition and not a
    // function declaration.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The same seed gives the same bytes on every run; only the low 8 bits of each 32-bit draw are
// kept.
Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
    return out;
}

// Writes the low 32 bits least significant byte first: 20000 (0x4E20) becomes 20 4E 00 00, and
// 0xFFFFFFFF becomes four FF bytes, which a signed 32-bit reader takes as -1.
void PutInt32(Bytes& out, std::int64_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

// An archive of the container bytes given, with the size field `size` (the real size by default).
Bytes Archive(const Bytes& container, std::int64_t size = -1) {
    Bytes out;
    // Any size of zero or more is written as given, so a case can make the size field disagree
    // with what the stream really decodes to.
    PutInt32(out, size < 0 ? static_cast<std::int64_t>(container.size()) : size);
    const Bytes stream = LzhEncode(container);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// A container written field by field, so that it can break every rule.
Bytes Container(std::int32_t version, const std::string& names, const std::vector<std::int32_t>& sizes,
                const Bytes& data, std::int64_t nameLength = -1) {
    Bytes out;
    PutInt32(out, version);
    // The four 32-bit fields make a 16-byte header; the last two are always zero here.
    PutInt32(out, nameLength < 0 ? static_cast<std::int64_t>(names.size()) : nameLength);
    PutInt32(out, 0);
    PutInt32(out, 0);
    out.insert(out.end(), names.begin(), names.end());
    // One 32-bit size per entry follows the names, then the data; nothing checks that sizes, names
    // and data agree.
    for (std::int32_t size : sizes) PutInt32(out, size);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An empty archive leaves the stream with no bytes at all, which is how the "no bytes" case
// reaches the reader.
bool Load(TSkinReader& reader, const Bytes& archive) {
    TMemoryStream stream;
    if (!archive.empty()) stream.WriteBuffer(archive.data(), static_cast<std::int64_t>(archive.size()));
    return reader.LoadSkin(&stream);
}

std::string Text(TStream* stream) {
    // The stream is rewound before reading, so this works wherever the reader left the position,
    // and an empty stream skips ReadBuffer.
    std::string text(static_cast<std::size_t>(stream->Size()), '\0');
    stream->SetPosition(0);
    if (!text.empty()) stream->ReadBuffer(text.data(), stream->Size());
    return text;
}

// Collects what the reader would show instead of a message box.
class SkinArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous handler is kept so that TearDown can put it back; until then every message
        // goes into messages_ instead of a box.
        saved_ = SetSkinMessageHandler([this](const String& text) { messages_.push_back(text); });
    }
    void TearDown() override { SetSkinMessageHandler(std::move(saved_)); }

    std::vector<String> messages_;
    TSkinMessageHandler saved_;
};

// Each stream is decoded with the size given, so a size smaller than a match (2 of a 3-byte match)
// must cut the copy short, not overrun.
TEST(LzhDecoder, HandMadeStreamsDecode) {
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t size;
        std::string expected;
    } cases[] = {
        // Literal 65 has the 9-bit code 111001101 in the fresh tree.
        {"one literal", {0xE6, 0x80}, 1, "A"},
        // Symbol 256 (a 3-byte match) is 10001100, position 0 is nine 0 bits: blanks of the pre-fill.
        {"match before any literal copies blanks", {0x8C, 0x00, 0x00}, 3, "   "},
        {"a match is cut at the size", {0x8C, 0x00, 0x00}, 2, "  "},
        // Position 4095 (code byte 0xFF, then 111111) reaches past the blanks: zeros.
        {"a match from the window's far end copies zeros", {0x8C, 0xFF, 0xFC}, 3, std::string(3, '\0')},
        // Position 4036 (0xFF, then 000100): one zero, then the first blanks.
        {"a match across the blanks' far edge", {0x8C, 0xFF, 0x10}, 3, std::string("\0  ", 3)},
        {"nothing wanted", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        // A new decoder for each case, so every stream starts from the fresh tree that the bit
        // codes in the comments assume.
        TLZH decoder;
        EXPECT_TRUE(decoder.Decode(c.stream.data(), c.stream.size(), c.size, out));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
    }
}

TEST(LzhDecoder, ReadsTheIndependentCoderStream) {
    // Made once by tools/skinpack/lzhuf-reference.py; long enough to rebuild the tree.
    const Bytes data = ReadFixture("crosscheck.dat");
    const Bytes archive = ReadFixture("crosscheck.lzh");
    ASSERT_EQ(data.size(), 48000u);
    Bytes out;
    TLZH decoder;
    // The first 4 bytes of the fixture are the size field, as Archive writes it; the decoder is
    // given only the stream after them.
    ASSERT_TRUE(decoder.Decode(archive.data() + 4, archive.size() - 4, data.size(), out));
    EXPECT_TRUE(out == data);
}

TEST(LzhDecoder, StreamThatEndsEarlyIsRefused) {
    const Bytes data = RandomBytes(5000, 7);
    const Bytes stream = LzhEncode(data);
    Bytes out;
    TLZH decoder;
    EXPECT_TRUE(decoder.Decode(stream.data(), stream.size(), data.size(), out));
    // The same encoded stream, given only half its bytes, must be refused rather than padded out.
    EXPECT_FALSE(decoder.Decode(stream.data(), stream.size() / 2, data.size(), out));
    // Zero stream bytes with 10 bytes wanted must fail too.
    EXPECT_FALSE(decoder.Decode(stream.data(), 0, 10, out));
}

TEST(LzhEncoder, RoundTrips) {
    // 4096 random bytes followed by their first 200 again put a repeat exactly 4096 bytes back.
    Bytes repeats = RandomBytes(4096, 3);
    const Bytes tail(repeats.begin(), repeats.begin() + 200);
    repeats.insert(repeats.end(), tail.begin(), tail.end());  // a repeat at distance 4096
    Bytes nearFar = RandomBytes(4036, 5);
    nearFar.insert(nearFar.end(), nearFar.begin(), nearFar.begin() + 100);  // at distance 4036
    nearFar.insert(nearFar.end(), 300, 'x');                                // at distance 1

    Bytes bitmap = {'B', 'M'};
    // 96 x 64 three-byte pixels after "BM": two slow gradients and an 8 x 8 checkerboard of 0xFF
    // and 0x20 in the third byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            bitmap.push_back(static_cast<std::uint8_t>(x * 2));
            bitmap.push_back(static_cast<std::uint8_t>(y * 3));
            bitmap.push_back((x / 8 + y / 8) % 2 ? 0xFF : 0x20);
        }

    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"blanks, matched into the pre-fill and over themselves", Bytes(10000, ' ')},
        {"70 KB of random bytes rebuild the tree and wrap the window", RandomBytes(70000, 1)},
        {"repeat at distance 4096", repeats},
        {"repeats at distances 4036 and 1", nearFar},
        {"a bitmap", bitmap},
        {"all byte values", [] { Bytes b; for (int i = 0; i < 256 * 3; ++i) b.push_back(static_cast<std::uint8_t>(i)); return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is decoded with exactly its own length and must come back byte for byte.
        const Bytes stream = LzhEncode(c.data);
        Bytes out;
        TLZH decoder;
        ASSERT_TRUE(decoder.Decode(stream.data(), stream.size(), c.data.size(), out));
        EXPECT_TRUE(out == c.data);
    }
    // 10000 blanks must pack below 300 bytes, so the encoder has to emit long matches and not a
    // literal per byte.
    EXPECT_LT(LzhEncode(Bytes(10000, ' ')).size(), 300u);
}

// Watches every exchange of subtrees, or none, and checks that each one it is told of before is
// the one it is told of after.
struct TPairingWatcher {
    // When all is false, Watches answers false for every pair, and no BeforeSwap or AfterSwap
    // calls are expected.
    bool all = false;
    int before[2] = {-1, -1};
    int exchanges = 0;
    int rebuilds = 0;
    bool Watches(int, int) const { return all; }
    // before[0] is -1 only between exchanges, so a second BeforeSwap before the matching AfterSwap
    // fails here.
    void BeforeSwap(int a, int b) {
        EXPECT_EQ(before[0], -1) << "an exchange began inside another";
        before[0] = a;
        before[1] = b;
    }
    // The pair must be the one BeforeSwap saw; the slots are then cleared for the next exchange
    // and the exchange counted.
    void AfterSwap(int a, int b) {
        EXPECT_EQ(before[0], a);
        EXPECT_EQ(before[1], b);
        before[0] = before[1] = -1;
        ++exchanges;
    }
    void Rebuilt() { ++rebuilds; }
};

// The decoder updates the tree from the leaf it walked to, the encoder from the symbol: after
// every symbol both trees must be the same, or the two sides drift apart.
TEST(LzhufModel, UpdateFromTheLeafMatchesTheUpdateOfTheSymbol) {
    using namespace lzhuf;
    // Runs of one symbol, a few frequent symbols and a long tail: leaves that stay, move next
    // door, and move past long runs of equal counts, and enough counts to rebuild the tree.
    std::mt19937 random(7);
    std::vector<int> symbols;
    // Half the picks are symbols 0 to 5, six in sixteen are 0 to 63, and two in sixteen are any of
    // N_CHAR; pick 0 repeats its symbol 1 to 40 times, so the list can end up to 39 past 120000.
    while (symbols.size() < 120000) {
        const unsigned pick = random() % 16;
        const int symbol = pick < 8 ? static_cast<int>(random() % 6)
                                    : static_cast<int>(pick < 14 ? random() % 64 : random() % N_CHAR);
        symbols.insert(symbols.end(), pick == 0 ? 1 + random() % 40 : 1, symbol);
    }
    // Both passes must keep the trees equal, so the watched path and the unwatched path of
    // UpdateLeaf are each checked.
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every exchange watched" : "no exchange watched");
        THuffmanModel bySymbol;
        THuffmanModel byLeaf;
        TPairingWatcher watcher;
        watcher.all = all;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            bySymbol.Update(symbols[i]);
            // prnt at offset T plus the symbol holds the leaf of that symbol, so byLeaf is updated
            // from the leaf a decoder would have reached.
            byLeaf.UpdateLeaf(byLeaf.prnt[symbols[i] + T], watcher);
            // The parents of the nodes and the leaves of the symbols; the last element only takes
            // the writes that have no place.
            const bool sameParents = std::equal(bySymbol.prnt.begin(), bySymbol.prnt.end() - 1, byLeaf.prnt.begin());
            // Comparing after every symbol reports the first index where the trees split; FAIL
            // ends the test there.
            if (bySymbol.freq != byLeaf.freq || bySymbol.son != byLeaf.son || !sameParents) {
                FAIL() << "the trees differ after symbol " << i;
            }
        }
        // More than two rebuilds, so the comparison also covers the trees after rebuilding.
        EXPECT_GT(watcher.rebuilds, 2);
        if (all) {
            EXPECT_GT(watcher.exchanges, 10000);
        }
    }
}

// About 1.5 MB of pictures of every kind a skin holds: flat frames, gradients and noisy textures.
// Long enough for the tree to be rebuilt dozens of times and to reshape at every depth.
Bytes MixedPictures() {
    std::mt19937 random(11);
    Bytes out;
    // The loop stops once 1.5 MB is reached, so the last picture can run past it; the kind rotates
    // with picture % 3.
    for (int picture = 0; out.size() < 1500000; ++picture) {
        const int w = 64 + static_cast<int>(random() % 300), h = 16 + static_cast<int>(random() % 120);
        const std::uint32_t base = random();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t pixel[3];
                switch (picture % 3) {
                case 0:
                    // A flat colour taken from base, crossed by a line every 24 pixels and along
                    // the top row, with small bright marks at the line crossings of the first two
                    // rows.
                    pixel[0] = (x % 24 == 0 || y == 0) ? 0x40 : static_cast<std::uint8_t>(base);
                    pixel[1] = static_cast<std::uint8_t>(base >> 8);
                    pixel[2] = (x % 24 < 2 && y < 2) ? 0xFF : static_cast<std::uint8_t>(base >> 16);
                    break;
                case 1:
                    pixel[0] = static_cast<std::uint8_t>(x * 255 / w);
                    pixel[1] = static_cast<std::uint8_t>(y * 255 / h);
                    pixel[2] = static_cast<std::uint8_t>((x + y) / 2);
                    break;
                default:
                    // Noise draws from the same generator, so the content depends only on the
                    // fixed seed 11.
                    pixel[0] = static_cast<std::uint8_t>(x + (random() & 15));
                    pixel[1] = static_cast<std::uint8_t>(y + (random() & 15));
                    pixel[2] = static_cast<std::uint8_t>(128 + (random() & 31));
                    break;
                }
                out.insert(out.end(), pixel, pixel + 3);
            }
    }
    return out;
}

TEST(LzhDecoder, LargeMixedArchiveDecodesToItsContent) {
    const Bytes data = MixedPictures();
    const Bytes stream = LzhEncode(data);
    Bytes out;
    TLZH decoder;
    ASSERT_TRUE(decoder.Decode(stream.data(), stream.size(), data.size(), out));
    // The sizes are asserted first because mismatch reads data for as many bytes as out holds.
    ASSERT_EQ(out.size(), data.size());
    // Reports only the first differing byte instead of printing 1.5 MB.
    const auto differs = std::mismatch(out.begin(), out.end(), data.begin());
    EXPECT_TRUE(differs.first == out.end()) << "first difference at byte " << (differs.first - out.begin());
}

TEST_F(SkinArchive, PackedArchiveLoadsAndHandsOutEntries) {
    const std::vector<TSkinArchiveEntry> entries = {
        {"frame-top.bmp", FromText("BM top")},
        {"buttons.bmp", FromText("BM buttons")},
        {"empty.bmp", {}},
        {"skin.ini", FromText("[Personality]\r\nTop=frame-top.bmp\r\n")},
    };
    const Bytes archive = PackSkinArchive(entries);
    TSkinReader reader;
    ASSERT_TRUE(Load(reader, archive));
    // Header[0] is the version field, 20000 for a packed archive.
    EXPECT_EQ(reader.Header[0], 20000);
    EXPECT_EQ(reader.Count, 4);
    std::int64_t sum = 0;
    // The entry sizes add up to the whole data area, so the entries leave no bytes between or
    // after them.
    for (std::int32_t size : reader.Sizes) sum += size;
    EXPECT_EQ(sum, reader.Data->Size());

    TMemoryStream entry;
    // A mixed-case name still finds "frame-top.bmp", and the entry is handed out with its position
    // at 0.
    reader.GetEntry("Frame-Top.bmp", &entry);
    EXPECT_EQ(entry.Position(), 0);
    EXPECT_EQ(Text(&entry), "BM top");
    reader.GetEntry("buttons.bmp", &entry);
    EXPECT_EQ(Text(&entry), "BM buttons");
    // The entry stream still holds "BM buttons" here, so a missing name must empty it, not leave
    // it as it was.
    reader.GetEntry("missing.bmp", &entry);
    EXPECT_EQ(entry.Size(), 0);

    String name = "unchanged";
    reader.FindEntry("Frame", &entry, name);  // the part is not lower-cased
    EXPECT_EQ(entry.Size(), 0);
    EXPECT_EQ(name, "unchanged");
    // An empty part matches no entry.
    reader.FindEntry("", &entry, name);
    EXPECT_EQ(entry.Size(), 0);
    // ".ini" is found inside "skin.ini", and name is set to the stored name.
    reader.FindEntry(".ini", &entry, name);
    EXPECT_EQ(name, "skin.ini");
    EXPECT_EQ(Text(&entry), "[Personality]\r\nTop=frame-top.bmp\r\n");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SkinArchive, NamesSplitAtEveryLineBreakAndRepeatsFindTheFirst) {
    // \r, \n and \r\n each end a name, so "\r\n\r\n" gives one empty name; "A.BMP" repeats "a.bmp"
    // once lower-cased.
    const std::string names = "A.bmp\rb.bmp\nc.bmp\r\n\r\nA.BMP\r\n";
    // Sizes 1 to 5 cut "abbcccddddeeeee" into "a", "bb", "ccc", "dddd" and "eeeee".
    const Bytes container = Container(20000, names, {1, 2, 3, 4, 5}, FromText("abbcccddddeeeee"));
    TSkinReader reader;
    ASSERT_TRUE(Load(reader, Archive(container)));
    ASSERT_EQ(reader.Count, 5);
    const char* expected[] = {"a.bmp", "b.bmp", "c.bmp", "", "a.bmp"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reader.Names->Get(i), expected[i]) << i;

    TMemoryStream entry;
    // The repeated name finds the first entry, "a", not the fifth, "eeeee".
    reader.GetEntry("a.bmp", &entry);
    EXPECT_EQ(Text(&entry), "a");
    String name;
    reader.FindEntry("a.b", &entry, name);
    EXPECT_EQ(Text(&entry), "a");
    reader.GetEntry("c.bmp", &entry);
    EXPECT_EQ(Text(&entry), "ccc");
    // The empty name is a real entry and gets the fourth slice.
    reader.GetEntry("", &entry);
    EXPECT_EQ(Text(&entry), "dddd");
}

TEST_F(SkinArchive, OtherVersionMarksShowTheOlderFileMessage) {
    struct Case {
        std::int32_t version;
        bool loads;
    } cases[] = {{19999, false}, {20000, true}, {20001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        messages_.clear();
        TSkinReader reader;
        // Only version 20000 loads; the versions on either side of it fail with exactly one
        // message and no entries.
        EXPECT_EQ(Load(reader, Archive(Container(c.version, "x.ini", {2}, FromText("ab")))), c.loads);
        if (c.loads) {
            EXPECT_TRUE(messages_.empty());
        } else {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], "This is Older Skin File\rPlease update to new version !");
            EXPECT_EQ(reader.Count, 0);
        }
    }
}

TEST_F(SkinArchive, HostileArchivesAreRefusedAndLeaveTheReaderAsItWas) {
    std::string manyNames;
    // 1002 names, one past the limit of 1001 entries.
    for (int i = 0; i < 1002; ++i) manyNames += "e" + std::to_string(i) + "\r\n";
    const Bytes good = Container(20000, "x.ini", {2}, FromText("ab"));
    Bytes withinData = Archive(good);

    // A short name cut, a size field of 15 below the 16-byte header, 0xFFFFFFFF read as -1, a size
    // of 48 times the archive's length plus 200, a stream of 4 bytes after the size field, seven
    // names with no size table, sizes -1 and 3 that still add up to 2, sizes 1 and 2 for 2 data
    // bytes, and two sizes of 0x7FFFFFFF whose sum overflows 32 bits.
    struct Case {
        const char* name;
        Bytes archive;
    } cases[] = {
        {"no bytes", {}},
        {"a size field only", {0x20, 0, 0, 0}},
        {"size below the header", Archive(Bytes(15, 0), 15)},
        {"negative size", Archive(good, 0xFFFFFFFF)},
        {"size 0x7FFFFFFF", Archive(good, 0x7FFFFFFF)},
        {"size beyond what the stream can give", Archive(good, 48 * static_cast<std::int64_t>(Archive(good).size()) + 200)},
        {"stream cut short", Bytes(withinData.begin(), withinData.begin() + 8)},
        {"negative name length", Archive(Container(20000, "x.ini", {2}, FromText("ab"), 0x80000000))},
        {"name length past the end", Archive(Container(20000, "x.ini", {2}, FromText("ab"), 1000))},
        {"size table past the end", Archive(Container(20000, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nx.ini", {}, {}))},
        {"negative entry size", Archive(Container(20000, "a.bmp\r\nx.ini", {-1, 3}, FromText("ab")))},
        {"entries past the data area", Archive(Container(20000, "a.bmp\r\nx.ini", {1, 2}, FromText("ab")))},
        {"entry sizes that overflow", Archive(Container(20000, "a.bmp\r\nx.ini", {0x7FFFFFFF, 0x7FFFFFFF}, FromText("ab")))},
        {"more than 1001 entries", Archive(Container(20000, manyNames, std::vector<std::int32_t>(1002, 0), {}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSkinReader reader;
        ASSERT_TRUE(Load(reader, withinData));
        // The reader first holds the good archive, so a refused load must keep its one entry,
        // "x.ini" with "ab": loading changes nothing unless it succeeds.
        EXPECT_FALSE(Load(reader, c.archive));
        EXPECT_EQ(reader.Count, 1);
        TMemoryStream entry;
        reader.GetEntry("x.ini", &entry);
        EXPECT_EQ(Text(&entry), "ab");
    }
    // These refusals show no message, unlike a wrong version mark.
    EXPECT_TRUE(messages_.empty());
}

TEST(SkinArchiveWriter, RefusesNamesTheReaderCouldNotTellApart) {
    const Bytes b = FromText("BM");
    struct Case {
        const char* name;
        std::vector<TSkinArchiveEntry> entries;
    } cases[] = {
        {"upper case", {{"Top.bmp", b}, {"s.ini", b}}},
        {"empty name", {{"", b}, {"s.ini", b}}},
        {"repeated name", {{"a.bmp", b}, {"a.bmp", b}, {"s.ini", b}}},
        {"line break", {{"a\r.bmp", b}, {"s.ini", b}}},
        {"no ini", {{"a.bmp", b}}},
        {"a second name holding .ini", {{"a.ini.bmp", b}, {"s.ini", b}}},
        {"more than 1001 entries", [&] {
             std::vector<TSkinArchiveEntry> many{{"s.ini", b}};
             for (int i = 0; i < 1001; ++i) many.push_back({"e" + std::to_string(i), b});
             return many;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is one the reader would mishandle: names are lower-cased, split at line
        // breaks, and a repeat finds the first; a container with no .ini name, a second name
        // holding ".ini", or more than 1001 entries is refused as well.
        EXPECT_THROW(BuildSkinContainer(c.entries), EInvalidArgument);
    }
    // The container is exactly header, names, sizes and bytes.
    const Bytes container = BuildSkinContainer({{"a.bmp", FromText("xy")}, {"s.ini", FromText("z")}});
    // 16 header bytes, "a.bmp\r\ns.ini" (5 + 2 + 5 = 12, no break after the last name), 2 sizes of
    // 4 bytes, and the 3 data bytes.
    EXPECT_EQ(container.size(), 16u + 12u + 8u + 3u);
}

}  // namespace
