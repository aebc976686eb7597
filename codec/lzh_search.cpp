#include "codec/internal/lzh_search.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace lzh {

void InitTree() {
    Tables& t = *state.tables;
    for (int i = N + 1; i <= N + 256; ++i) t.tree[i].son[1] = NUL;
    for (int i = 0; i <= N; ++i) t.tree[i].dad = NUL;
}

namespace {

static_assert(std::endian::native == std::endian::little, "the string compare reads words low byte first");

// Strings are compared a machine word at a time: eight bytes on 64-bit
// builds, four on 32-bit ones, where a 64-bit compare is two.
using Word = std::uintptr_t;
static_assert(sizeof(Word) == 4 || sizeof(Word) == 8);

// The bytes at q as a word, low byte first.
inline Word LoadWord(const std::uint8_t* q) {
    Word w;
    std::memcpy(&w, q, sizeof w);
    return w;
}

inline Word ByteSwap(Word w) {
    if constexpr (sizeof(Word) == 8) return static_cast<Word>(__builtin_bswap64(w));
    else return static_cast<Word>(__builtin_bswap32(static_cast<std::uint32_t>(w)));
}

// Of two words that differ, the number of equal bytes they begin with;
// greater tells whether a's first differing byte is the larger: read as
// big-endian numbers the words compare like those bytes.
inline int EqualBytes(Word a, Word b, bool& greater) {
    greater = ByteSwap(a) > ByteSwap(b);
    return std::countr_zero(a ^ b) / 8;
}

// Length of the common prefix of the strings at key and q, given that
// their first j bytes are equal; F or more when all F are. Word by word:
// the window has slack behind it, and the caller counts any length past F
// as F.
inline int CommonPrefixFrom(const std::uint8_t* key, const std::uint8_t* q, int j, bool& greater) {
    for (; j < F; j += static_cast<int>(sizeof(Word))) {
        Word a = LoadWord(key + j), b = LoadWord(q + j);
        if (a != b) return j + EqualBytes(a, b, greater);
    }
    return j;
}

// A match with node p for the key at r as one number, larger for the better
// match: its length above, and below, for equal lengths, the nearer node
// first: (p - r) mod N is N minus the distance back from r to p.
constexpr int DistanceBits = 12;
static_assert(N == 1 << DistanceBits);
inline unsigned MatchScore(int length, int pMinusR) {
    return (static_cast<unsigned>(length) << DistanceBits) | (static_cast<unsigned>(pMinusR) & (N - 1));
}

// Makes child the son of p on the given side, with its second byte.
inline void Link(Tables& t, int p, int side, int child) {
    t.tree[p].son[side] = static_cast<std::int16_t>(child);
    t.tree[p].first[side] = t.text_buf[child + 1];
}

}  // namespace

void InsertNode(int r) {
    Tables& t = *state.tables;
    const std::uint8_t* const text_buf = t.text_buf;
    SearchNode* const tree = t.tree;
    const std::uint8_t* const key = &text_buf[r];
    int p = N + 1 + key[0];
    tree[r].son[0] = tree[r].son[1] = NUL;
    // The best match so far, as MatchScore: of several of one length on the
    // search path the nearest wins, the rule of comparing one by one.
    // Lengths up to THRESHOLD never beat the start.
    unsigned best = MatchScore(THRESHOLD, -1);
    bool greater = true;
    int q = tree[p].son[1];
    // While a node's second byte differs from the key's, that byte alone
    // decides the way, and a common prefix of 1 is no match. The parent
    // holds that byte of each child, so each step waits for one read, not
    // for a read and then the string's.
    const int keyByte = key[1];
    int qByte = tree[p].first[1];
    while (q != NUL && qByte != keyByte) {
        greater = keyByte > qByte;
        p = q;
        q = tree[p].son[greater];
        qByte = tree[p].first[greater];
    }
    // The node to compare next, and the words of its bytes and the key's
    // from 1 on.
    const Word keyWord = LoadWord(key + 1);
    Word word = LoadWord(&text_buf[q + 1]);
    while (q != NUL) {
        p = q;
        // Both children of p and their words are read before the compare
        // that picks one, so that these reads overlap the compare instead
        // of waiting for it. A missing child is NUL, and the window's slack
        // holds the bytes past NUL.
        const int left = tree[p].son[0], right = tree[p].son[1];
        const Word leftWord = LoadWord(&text_buf[left + 1]);
        const Word rightWord = LoadWord(&text_buf[right + 1]);
        const int i = word != keyWord ? 1 + EqualBytes(keyWord, word, greater)
                                      : CommonPrefixFrom(key, &text_buf[p], 1 + static_cast<int>(sizeof(Word)), greater);
        if (i >= F) {
            // The same string: r takes p's place in the tree.
            best = MatchScore(F, p - r);
            SearchNode& old = tree[p];
            tree[r] = old;
            tree[old.son[0]].dad = static_cast<std::int16_t>(r);
            tree[old.son[1]].dad = static_cast<std::int16_t>(r);
            SearchNode& parent = tree[old.dad];
            parent.son[parent.son[1] == p] = static_cast<std::int16_t>(r);  // first[] stays: the same bytes
            old.dad = NUL;
            break;
        }
        const unsigned score = MatchScore(i, p - r);
        best = score > best ? score : best;
        // Right for the greater key, left otherwise: as good as random, so
        // chosen by masks, which the compiler cannot turn into a branch.
        const Word toRight = 0 - static_cast<Word>(greater);
        q = static_cast<int>((static_cast<Word>(right) & toRight) | (static_cast<Word>(left) & ~toRight));
        word = (rightWord & toRight) | (leftWord & ~toRight);
    }
    if (q == NUL) {
        Link(t, p, greater, r);
        tree[r].dad = static_cast<std::int16_t>(p);
    }
    const int length = static_cast<int>(best >> DistanceBits);
    if (length > THRESHOLD) {
        state.match_length = static_cast<std::int16_t>(length);
        state.match_position = static_cast<std::int16_t>(N - static_cast<int>(best & (N - 1)) - 1);
    } else {
        state.match_length = 0;
    }
}

void DeleteNode(int p) {
    Tables& t = *state.tables;
    SearchNode* const tree = t.tree;
    const int dad = tree[p].dad;
    if (dad == NUL) return;
    const int left = tree[p].son[0], right = tree[p].son[1];
    int q;
    if ((left | right) & NUL) {
        // At most one son, which takes p's place, or none and NUL does.
        // Sons are below NUL = 4096 but NUL itself, so one test finds a NUL
        // and the xor leaves the other: one branch where two mispredict.
        q = left ^ right ^ NUL;
    } else {
        // Two sons: the greatest node on the left takes p's place.
        q = left;
        if (tree[q].son[1] != NUL) {
            do q = tree[q].son[1];
            while (tree[q].son[1] != NUL);
            const int qDad = tree[q].dad, qLeft = tree[q].son[0];
            Link(t, qDad, 1, qLeft);
            tree[qLeft].dad = static_cast<std::int16_t>(qDad);
            Link(t, q, 0, left);
            tree[left].dad = static_cast<std::int16_t>(q);
        }
        Link(t, q, 1, right);
        tree[right].dad = static_cast<std::int16_t>(q);
    }
    tree[q].dad = static_cast<std::int16_t>(dad);
    Link(t, dad, tree[dad].son[1] == p, q);
    tree[p].dad = NUL;
}

}  // namespace lzh
