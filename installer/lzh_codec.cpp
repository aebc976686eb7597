#include "installer/lzh_codec.h"

#include <bit>
#include <cstring>

namespace lzh {

State state;

void StartHuff() {
    Tables& t = *state.tables;
    Node* const node = t.node;
    for (int c = 0; c < N_CHAR; ++c) {
        node[c].freq = 1;
        node[c].son = static_cast<std::int16_t>(c + T);
        t.prnt[c + T] = static_cast<std::int16_t>(c);
    }
    int i = 0;
    for (int j = N_CHAR; j <= R; ++j) {
        node[j].freq = static_cast<std::uint16_t>(node[i].freq + node[i + 1].freq);
        node[j].son = static_cast<std::int16_t>(i);
        t.prnt[i] = t.prnt[i + 1] = static_cast<std::int16_t>(j);
        i += 2;
    }
    for (int s = T; s < T + RunWindow; ++s) node[s].freq = 0xFFFF;
    t.prnt[R] = 0;
    AllGrands(t);
}

void Reconst() {
    Tables& t = *state.tables;
    Node* const node = t.node;
    // Leaves to the front, their counts halved.
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (node[i].son >= T) {
            node[j].freq = static_cast<std::uint16_t>((node[i].freq + 1) / 2);
            node[j].son = node[i].son;
            ++j;
        }
    }
    // Inner nodes, each placed after all nodes of equal frequency.
    int i = 0;
    for (j = N_CHAR; j < T; ++j) {
        std::uint16_t f = static_cast<std::uint16_t>(node[i].freq + node[i + 1].freq);
        node[j].freq = f;
        int k = j - 1;
        while (f < node[k].freq) --k;
        ++k;
        std::memmove(&node[k + 1], &node[k], static_cast<std::size_t>(j - k) * sizeof node[0]);
        node[k].freq = f;
        node[k].son = static_cast<std::int16_t>(i);
        i += 2;
    }
    for (i = 0; i < T; ++i) SetParent(t, node[i].son, i);
    AllGrands(t);
    ++t.topStamp;  // the decoder's table no longer holds
}

void InitTree() {
    Tables& t = *state.tables;
    for (int i = N + 1; i <= N + 256; ++i) t.rson[i] = NUL;
    for (int i = 0; i <= N; ++i) t.dad[i] = NUL;
}

namespace {

static_assert(std::endian::native == std::endian::little, "the string compare reads words low byte first");

// The eight bytes at q as a word, low byte first.
inline std::uint64_t Word(const std::uint8_t* q) {
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    return w;
}

// Of two words that differ, the number of equal bytes they begin with, and
// the sign of the difference of the first bytes that differ: read as
// big-endian numbers the words compare like those bytes.
inline int EqualBytes(std::uint64_t a, std::uint64_t b, int& cmp) {
    cmp = __builtin_bswap64(a) > __builtin_bswap64(b) ? 1 : -1;
    return std::countr_zero(a ^ b) / 8;
}

// Length of the common prefix of the strings at key and q, from byte 9 on
// (bytes 1..8 are equal, byte 0 chose the tree), F when they are equal; cmp
// gets the sign of the difference of the first bytes that differ. Eight
// bytes at a time: the window has slack behind it, and differences at or
// past F are not counted.
inline int CommonPrefixFrom9(const std::uint8_t* key, const std::uint8_t* q, int& cmp) {
    for (int i = 9; i < F; i += 8) {
        std::uint64_t a = Word(key + i), b = Word(q + i);
        if (a != b) {
            int d = i + EqualBytes(a, b, cmp);
            return d >= F ? F : d;
        }
    }
    return F;
}

}  // namespace

void InsertNode(int r) {
    Tables& t = *state.tables;
    std::uint8_t* const text_buf = t.text_buf;
    std::int16_t* const lson = t.lson;
    std::int16_t* const rson = t.rson;
    std::int16_t* const dad = t.dad;
    int cmp = 1;
    const std::uint8_t* key = &text_buf[r];
    const std::uint64_t key1 = Word(key + 1);
    int p = N + 1 + key[0];
    rson[r] = lson[r] = NUL;
    int match_length = 0;
    int match_position = state.match_position;
    // The node to compare next and the word of its bytes 1..8.
    int q = rson[p];
    std::uint64_t word = Word(&text_buf[q + 1]);
    for (;;) {
        if (q == NUL) {
            (cmp >= 0 ? rson : lson)[p] = static_cast<std::int16_t>(r);
            dad[r] = static_cast<std::int16_t>(p);
            break;
        }
        p = q;
        // Both children of p and their first words are read before the
        // compare that picks one, so that these reads overlap the compare
        // instead of waiting for it. The search visits the same nodes in
        // the same order. A missing child is NUL, and the window's slack
        // holds the bytes at NUL + 1.
        const int left = lson[p], right = rson[p];
        const std::uint64_t leftWord = Word(&text_buf[left + 1]);
        const std::uint64_t rightWord = Word(&text_buf[right + 1]);
        int i = word != key1 ? 1 + EqualBytes(key1, word, cmp) : CommonPrefixFrom9(key, &text_buf[p], cmp);
        if (i > THRESHOLD) {
            // Of equal matches on the search path the nearest one wins.
            int position = ((r - p) & (N - 1)) - 1;
            if (i > match_length) {
                match_position = position;
                match_length = i;
                if (match_length >= F) {
                    // The same string: r takes p's place in the tree.
                    dad[r] = dad[p];
                    lson[r] = lson[p];
                    rson[r] = rson[p];
                    dad[lson[p]] = static_cast<std::int16_t>(r);
                    dad[rson[p]] = static_cast<std::int16_t>(r);
                    if (rson[dad[p]] == p) rson[dad[p]] = static_cast<std::int16_t>(r);
                    else lson[dad[p]] = static_cast<std::int16_t>(r);
                    dad[p] = NUL;
                    break;
                }
            } else if (i == match_length && position < match_position) {
                match_position = position;
            }
        }
        // Right for cmp >= 0, left otherwise: as good as random, so chosen
        // by masks, which the compiler cannot turn into a branch.
        const std::uint64_t toRight = 0 - static_cast<std::uint64_t>(cmp >= 0);
        q = static_cast<int>((static_cast<std::uint64_t>(right) & toRight) | (static_cast<std::uint64_t>(left) & ~toRight));
        word = (rightWord & toRight) | (leftWord & ~toRight);
    }
    state.match_length = static_cast<std::int16_t>(match_length);
    state.match_position = static_cast<std::int16_t>(match_position);
}

void DeleteNode(int p) {
    Tables& t = *state.tables;
    std::int16_t* const lson = t.lson;
    std::int16_t* const rson = t.rson;
    std::int16_t* const dad = t.dad;
    if (dad[p] == NUL) return;
    int q;
    if (rson[p] == NUL) {
        q = lson[p];
    } else if (lson[p] == NUL) {
        q = rson[p];
    } else {
        q = lson[p];
        if (rson[q] != NUL) {
            do q = rson[q];
            while (rson[q] != NUL);
            rson[dad[q]] = lson[q];
            dad[lson[q]] = dad[q];
            lson[q] = lson[p];
            dad[lson[p]] = static_cast<std::int16_t>(q);
        }
        rson[q] = rson[p];
        dad[rson[p]] = static_cast<std::int16_t>(q);
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p) rson[dad[p]] = static_cast<std::int16_t>(q);
    else lson[dad[p]] = static_cast<std::int16_t>(q);
    dad[p] = NUL;
}

}  // namespace lzh

void InitLZH() {
    using lzh::state;
    delete state.tables;
    state.tables = new lzh::Tables();  // value-initialised: all zero
    state.getbuf = 0;
    state.getlen = 0;
    state.putbuf = 0;
    state.putlen = 0;
    state.textsize = 0;
    state.codesize = 0;
    state.match_position = 0;
    state.match_length = 0;
    state.stop = false;
}

void EndLZH() {
    delete lzh::state.tables;
    lzh::state.tables = nullptr;
}

void LZHStop() { lzh::state.stop = true; }

LZHResult LZHUnpack(std::int32_t textsize, GetBytesProc getBytes, PutBytesProc putBytes) {
    return LZHUnpackWith(textsize, getBytes, putBytes);
}

void LZHPack(std::int32_t& bytes_written, GetBytesProc getBytes, PutBytesProc putBytes) {
    LZHPackWith(bytes_written, getBytes, putBytes);
}
