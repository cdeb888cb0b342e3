// The LZHUF model shared by the skin archive's decoder and encoder: an adaptive Huffman tree over
// 314 symbols (256 literals and 58 match lengths) and the fixed code of a match position's upper
// six bits. Both sides must run exactly this code, or their trees drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lzhuf {

constexpr int N = 4096;           // window
constexpr int F = 60;             // longest match
constexpr int THRESHOLD = 2;      // a match is longer than this
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = 2 * N_CHAR - 1; // 627 tree nodes
constexpr int R = T - 1;          // the root
constexpr unsigned MAX_FREQ = 0x8000;
constexpr int PREFILL = N - F;    // ring bytes filled with blanks before the first symbol
constexpr int RUN_SPAN = 8;       // counts an exchange compares at once

// The adaptive tree. Nodes sit in order of rising frequency; the children of an inner node are
// always a pair (2m, 2m + 1), so a node's parity is the bit that leads to it.
class THuffmanModel {
public:
    THuffmanModel() { Start(); }
    void Start();
    // Counts one more occurrence of `symbol` (0 .. N_CHAR - 1), re-balancing the tree.
    void Update(int symbol) { UpdateFrom(prnt[symbol + T]); }
    // The same from the node that holds the symbol's leaf (the decoder has just walked to it).
    void UpdateFrom(int node) {
        TUnwatched unwatched;
        UpdateFrom(node, unwatched);
    }
    // The same, telling `watcher` of every change to the tree's shape: Watches(a, b) asks whether
    // it cares that the subtrees at nodes a and b are about to trade places; if so, BeforeSwap(a, b)
    // and AfterSwap(a, b) are called around the exchange. Rebuilt() follows a reconstruction.
    template <class Watcher>
    void UpdateFrom(int node, Watcher& watcher);
    // The same from the node that holds the symbol's leaf, taking the leaf's step without a
    // branch on whether it moves: that is as likely as not.
    template <class Watcher>
    void UpdateLeaf(int leaf, Watcher& watcher);

    // freq[T] and the RUN_SPAN - 1 past it are 0xFFFF sentinels: a node's next RUN_SPAN counts
    // can always be read.
    std::array<std::uint16_t, T + RUN_SPAN> freq{};
    // prnt[T + s] is the leaf of symbol s; the last element takes the writes that would give a
    // leaf's neighbour a parent (a leaf has no second child), so that they need no branch.
    std::array<int, T + N_CHAR + 1> prnt{};
    std::array<int, T> son{};                 // >= T: a leaf (T + symbol)

private:
    struct TUnwatched {
        bool Watches(int, int) const { return false; }
        void BeforeSwap(int, int) {}
        void AfterSwap(int, int) {}
        void Rebuilt() {}
    };
    void Reconstruct();
    // The last node at or after `from` whose count is below k (a long run of equal counts).
    int LastBelow(int from, unsigned k) const;
    // How many of the RUN_SPAN counts from `counts` on are below k; they rise, so these lead.
    static int CountBelow(const std::uint16_t* counts, unsigned k);
    // Moves the subtree at `c`, whose count has just become k, above the nodes it now outweighs;
    // answers the node it lands on.
    template <class Watcher>
    int Promote(int c, unsigned k, Watcher& watcher);
    // The same past the first RUN_SPAN nodes above c or where the watcher cares; l is c + RUN_SPAN
    // or the node to land on.
    template <class Watcher>
    int PromoteFar(int c, int l, unsigned k, Watcher& watcher);
    // Moves the subtree at c, whose count is now k, to node l and the one at l to c.
    void Move(int c, int l, unsigned k);
    // Trades the places of the subtrees at nodes a and b (their counts are already in place).
    void Exchange(int a, int b);
    // Counts one more at node c and at every node above it, from parent to parent.
    template <class Watcher>
    void Climb(int c, Watcher& watcher);
};

// Position codes: the first byte of a position's code tells the upper six bits (`DCode`) and the
// code's total length in bits (`DLen`, 3 to 8, then 6 more bits follow verbatim).
struct TPositionTables {
    std::array<std::uint8_t, 256> DCode{};
    std::array<std::uint8_t, 256> DLen{};
    std::array<std::uint8_t, 64> PCode{};  // inverse: the code byte of upper bits u ...
    std::array<std::uint8_t, 64> PLen{};   // ... and its length
};
const TPositionTables& PositionTables();

template <class Watcher>
inline void THuffmanModel::UpdateFrom(int node, Watcher& watcher) {
    if (freq[R] == MAX_FREQ) {
        const int leaf = son[node];
        Reconstruct();
        watcher.Rebuilt();
        node = prnt[leaf];
    }
    Climb(node, watcher);
}

template <class Watcher>
inline void THuffmanModel::UpdateLeaf(int leaf, Watcher& watcher) {
    if (freq[R] == MAX_FREQ) {
        UpdateFrom(leaf, watcher);
        return;
    }
    // The leaf moves to l, the last node whose count is below its new one; without a move l is
    // the leaf's own node, and the move below changes nothing but the count.
    const unsigned k = freq[leaf] + 1u;
    const int below = CountBelow(freq.data() + leaf + 1, k);
    int l = leaf + below;
    if ((below == RUN_SPAN) | ((below != 0) & watcher.Watches(leaf, l))) [[unlikely]] {
        l = PromoteFar(leaf, l, k, watcher);
    } else {
        Move(leaf, l, k);
    }
    Climb(prnt[l], watcher);
}

template <class Watcher>
inline void THuffmanModel::Climb(int node, Watcher& watcher) {
    // Unsigned, so that the nodes index without widening.
    unsigned c = static_cast<unsigned>(node);
    do {
        const unsigned k = ++freq[c];
        if (k > freq[c + 1]) [[unlikely]] c = static_cast<unsigned>(Promote(static_cast<int>(c), k, watcher));
        c = static_cast<unsigned>(prnt[c]);
    } while (c != 0);
}

template <class Watcher>
__attribute__((noinline)) int THuffmanModel::Promote(int c, unsigned k, Watcher& watcher) {
    // The nodes above c are in rising order, up to the sentinels: l is the last one still below k.
    // Mostly a run of equal counts is short and one comparison of RUN_SPAN counts finds its end.
    // The rest is left to a call of its own, so that this path needs no frame.
    const int l = c + CountBelow(freq.data() + c + 1, k);
    if (l == c + RUN_SPAN || watcher.Watches(c, l)) return PromoteFar(c, l, k, watcher);
    Move(c, l, k);
    return l;
}

template <class Watcher>
__attribute__((noinline)) int THuffmanModel::PromoteFar(int c, int l, unsigned k, Watcher& watcher) {
    if (l == c + RUN_SPAN) l = LastBelow(l, k);
    const bool watched = watcher.Watches(c, l);
    if (watched) watcher.BeforeSwap(c, l);
    Move(c, l, k);
    if (watched) watcher.AfterSwap(c, l);
    return l;
}

inline void THuffmanModel::Move(int c, int l, unsigned k) {
    freq[c] = freq[l];
    freq[l] = static_cast<std::uint16_t>(k);
    Exchange(c, l);
}

inline void THuffmanModel::Exchange(int a, int b) {
    int* const parent = prnt.data();
    int* const child = son.data();
    constexpr int kNoSibling = T + N_CHAR;
    const int i = child[a];
    parent[i] = b;
    parent[i < T ? i + 1 : kNoSibling] = b;
    const int j = child[b];
    child[b] = i;
    parent[j] = a;
    parent[j < T ? j + 1 : kNoSibling] = a;
    child[a] = j;
}

inline int THuffmanModel::CountBelow(const std::uint16_t* counts, unsigned k) {
    static_assert(RUN_SPAN == 8, "one SSE2 register of counts");
#if defined(__SSE2__)
    const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
    // A count is at least k where k minus it saturates to zero.
    const __m128i shortfall = _mm_subs_epu16(_mm_set1_epi16(static_cast<short>(k)), run);
    const unsigned atLeast = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(shortfall, _mm_setzero_si128())));
    return __builtin_ctz(atLeast | 0x10000u) / 2;
#else
    int below = 0;
    for (int t = 0; t < RUN_SPAN; ++t) below += counts[t] < k ? 1 : 0;
    return below;
#endif
}

}  // namespace lzhuf
