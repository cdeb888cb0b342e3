#include "LzhufModel.h"

namespace lzhuf {

void THuffmanModel::Start() {
    for (int i = 0; i < N_CHAR; ++i) {
        freq[i] = 1;
        son[i] = i + T;
        prnt[i + T] = i;
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
        freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
        son[j] = i;
        prnt[i] = prnt[i + 1] = j;
    }
    for (int i = T; i < T + RUN_SPAN; ++i) freq[i] = 0xFFFF;
    prnt[R] = 0;
}

// Halves every leaf's count and builds the inner nodes again in order of frequency. The leaves'
// counts still rise and each new inner node weighs at least as much as the one before, so the
// order is a merge of the two: an inner node after the leaves of its count, and the m-th inner
// node over the pair (2m, 2m + 1).
void THuffmanModel::Reconstruct() {
    std::array<std::uint16_t, N_CHAR> leafFreq;
    std::array<int, N_CHAR> leafSon;
    int leaves = 0;
    for (int i = 0; i < T; ++i) {
        if (son[i] >= T) {
            leafFreq[leaves] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
            leafSon[leaves] = son[i];
            ++leaves;
        }
    }
    int leaf = 0;
    int pair = 0;  // the first child of the next inner node
    for (int at = 0; at < T; ++at) {
        // The next inner node waits until both its children have their places.
        const bool inner = leaf == N_CHAR ||
                           (pair + 1 < at && static_cast<unsigned>(freq[pair]) + freq[pair + 1] < leafFreq[leaf]);
        if (inner) {
            freq[at] = static_cast<std::uint16_t>(freq[pair] + freq[pair + 1]);
            son[at] = pair;
            pair += 2;
        } else {
            freq[at] = leafFreq[leaf];
            son[at] = leafSon[leaf];
            ++leaf;
        }
    }
    for (int i = 0; i < T; ++i) {
        const int k = son[i];
        if (k >= T) {
            prnt[k] = i;
        } else {
            prnt[k] = prnt[k + 1] = i;
        }
    }
}

int THuffmanModel::LastBelow(int from, unsigned k) const {
    int l = from;
    int below = RUN_SPAN;
    while (below == RUN_SPAN) {  // the sentinels end the run
        below = CountBelow(freq.data() + l + 1, k);
        l += below;
    }
    return l;
}

namespace {

TPositionTables BuildTables() {
    // Groups of upper-bit values by code length: 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6,
    // 24 of 7 and 16 of 8. A value of length L owns 2^(8-L) first bytes.
    struct TGroup { int values; int length; };
    constexpr TGroup groups[] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    TPositionTables t;
    int code = 0;
    int upper = 0;
    for (const TGroup& g : groups) {
        for (int v = 0; v < g.values; ++v, ++upper) {
            const int span = 1 << (8 - g.length);
            t.PCode[upper] = static_cast<std::uint8_t>(code);
            t.PLen[upper] = static_cast<std::uint8_t>(g.length);
            for (int b = 0; b < span; ++b, ++code) {
                t.DCode[code] = static_cast<std::uint8_t>(upper);
                t.DLen[code] = static_cast<std::uint8_t>(g.length);
            }
        }
    }
    return t;
}

}  // namespace

const TPositionTables& PositionTables() {
    static const TPositionTables tables = BuildTables();
    return tables;
}

}  // namespace lzhuf
