// The adaptive Huffman tree of both sides: the start, the rebuild, and the
// update after each symbol with the extras each side keeps beside the tree
// (the decoder its table of the first code bits, the encoder the code of
// every position).
#pragma once

#include "codec/internal/lzh_state.h"

namespace lzh {

// The tree at the start of a stream: every symbol counted once.
void StartHuff();
// The rebuild once the root's count reaches MAX_FREQ: leaves in order with
// their counts halved, the inner nodes built again above them.
void Reconst();

// The end of the run of frequency k-1 that starts at l (freq < k there):
// the first node above l with freq >= k, minus one, the same node a search
// one by one finds. Frequencies are in order, so the number of nodes below
// k among the next eight is how far the run goes on; counting them takes
// no branch, where a search one by one misses its guess at the run's end.
inline int EndOfRun(const Node* node, int l, unsigned k) {
    for (;;) {
        const Node* m = node + l;
        int n = (m[1].freq < k) + (m[2].freq < k) + (m[3].freq < k) + (m[4].freq < k) + (m[5].freq < k) +
                (m[6].freq < k) + (m[7].freq < k) + (m[8].freq < k);
        l += n;
        if (n < RunWindow) return l;
    }
}

// Points the parent link of i at p: of a node and its sibling, or of a
// leaf (written twice then, which saves a branch that is hard to guess).
inline void SetParent(Tables& t, int i, int p) {
    t.prnt[i] = static_cast<std::int16_t>(p);
    t.prnt[i + (i < T ? 1 : 0)] = static_cast<std::int16_t>(p);
}

// Position p holds an inner node (or a leaf: nothing to do): its children's
// grandparent is p's parent, and p is that of their children.
inline void GrandsBelow(Tables& t, int p) {
    const int s = t.node[p].son;
    if (s >= T) return;
    std::int16_t* const grand = t.grand;
    grand[s] = grand[s + 1] = t.prnt[p];
    for (int q = s; q <= s + 1; ++q) {
        int g = t.node[q].son;
        if (g < T) grand[g] = grand[g + 1] = static_cast<std::int16_t>(p);
    }
}

// Every position's grandparent, after the tree is built or rebuilt.
inline void AllGrands(Tables& t) {
    for (int p = 0; p < R; ++p) t.grand[p] = t.prnt[t.prnt[p]];
    t.grand[R] = 0;
}

// Decoder: drops the entries of the decode table that read node n's son,
// which is about to change: only those give something else after the
// change.
inline void ForgetReads(Tables& t, int n) {
    if (t.read[n] != t.topStamp) return;
    t.read[n] = 0;  // topStamp is never 0
    TopEntry* const e = t.top + t.readAt[n].first;
    const int entries = 1 << (TopBits - t.readAt[n].depth);
    for (int i = 0; i < entries; ++i) e[i].stamp = 0;
}

// Encoder: gives the two children of inner node p their codes, those of p
// and one bit more (the child's parity, as everywhere).
inline void PlaceChildren(Tables& t, int p) {
    EncoderPlaces& e = t.enc;
    const int s = t.node[p].son;
    const unsigned l = e.len[p];
    for (int q = s; q <= s + 1; ++q) {
        e.code[q] = e.code[p] | (static_cast<std::uint32_t>(q & 1) << (31 - l));
        e.len[q] = static_cast<std::uint8_t>(l + 1);
    }
}

// The same for the whole subtree below p.
inline void PlaceBelow(Tables& t, int p) {
    const int s = t.node[p].son;
    if (s >= T) return;
    PlaceChildren(t, p);
    PlaceBelow(t, s);
    PlaceBelow(t, s + 1);
}

// Every position from the root down: parents stand above their children.
// A tree has at most 21 levels below the root (a leaf at depth d needs a
// root count of at least Fibonacci(d + 2), and the root's stays at most
// MAX_FREQ), so every code fits in 32 bits.
inline void PlaceAll(Tables& t) {
    t.enc.code[R] = 0;
    t.enc.len[R] = 0;
    for (int p = R; p >= 0; --p)
        if (t.node[p].son < T) PlaceChildren(t, p);
}

// Who updates the tree: besides the tree and the grandparents, the decoder
// keeps its table and the encoder the codes of the positions.
enum class Side { Decoder, Encoder };

// After an exchange of l and c in which one held an inner node: the
// positions inside the two swapped subtrees have new codes, and those in
// their top two levels new grandparents.
template <Side side>
[[gnu::noinline]] void PlaceSwapped(Tables& t, int l, int c) {
    if constexpr (side == Side::Encoder) {
        PlaceBelow(t, l);
        PlaceBelow(t, c);
    }
    GrandsBelow(t, l);
    GrandsBelow(t, c);
}

// Node c's count has passed its neighbour's: c trades places with the last
// node of its old count, subtrees and all. Returns where the count now is.
// An exchange swaps what two positions hold, not the positions, so when
// both hold leaves (nearly every exchange on data with even counts) every
// position keeps its code and grandparent.
template <Side side>
inline int Exchange(Tables& t, int c, unsigned k) {
    Node* const node = t.node;
    int l = EndOfRun(node, c + 1, k);
    if constexpr (side == Side::Decoder) {
        ForgetReads(t, c);
        ForgetReads(t, l);
    }
    node[c].freq = node[l].freq;
    node[l].freq = static_cast<std::uint16_t>(k);
    int i = node[c].son;
    SetParent(t, i, l);
    int j = node[l].son;
    node[l].son = static_cast<std::int16_t>(i);
    SetParent(t, j, c);
    node[c].son = static_cast<std::int16_t>(j);
    if ((i < T) | (j < T)) [[unlikely]] PlaceSwapped<side>(t, l, c);
    return l;
}

// Counts each ancestor of n up to the root, with the exchanges of Update in
// the same order, but two levels a step: the parent and the grandparent are
// read together, so the walk up waits for one load every two levels, not
// every one. After an exchange the walk goes on from the node's new place.
template <Side side>
inline void CountUpAbove(Tables& t, int n) {
    Node* const node = t.node;
    for (;;) {
        const int a = t.prnt[n];
        const int b = t.grand[n];
        if (a == 0) return;
        unsigned k = ++node[a].freq;
        if (k > node[a + 1].freq) [[unlikely]] {
            n = Exchange<side>(t, a, k);
            continue;
        }
        if (b == 0) return;
        k = ++node[b].freq;
        if (k > node[b + 1].freq) [[unlikely]] {
            n = Exchange<side>(t, b, k);
            continue;
        }
        n = b;
    }
}

// Counts node n and each of its ancestors.
template <Side side>
inline void CountUpFrom(Tables& t, int n) {
    unsigned k = ++t.node[n].freq;
    if (k > t.node[n + 1].freq) n = Exchange<side>(t, n, k);
    CountUpAbove<side>(t, n);
}

// Counts the decoded symbol c, as Update does, along the path the decoder
// has just walked from the root (path[0]) down to c's leaf (path[depth]).
// Until the first exchange that path is the chain of parents, so the counts
// along it need no walk from parent to parent; after one, the walk goes on
// from where the count moved.
inline void UpdateAlong(const std::int16_t* path, int depth, int c) {
    Tables& t = *state.tables;
    Node* const node = t.node;
    if (node[R].freq == MAX_FREQ) [[unlikely]] {
        Reconst();
        CountUpFrom<Side::Decoder>(t, t.prnt[T + c]);
        return;
    }
    for (int d = depth; d >= 0; --d) {
        int n = path[d];
        unsigned k = ++node[n].freq;
        if (k > node[n + 1].freq) {
            CountUpAbove<Side::Decoder>(t, Exchange<Side::Decoder>(t, n, k));
            return;
        }
    }
}

// Update for the encoder: the same counts and exchanges in the same order.
inline void EncoderUpdate(Tables& t, int c) {
    Node* const node = t.node;
    if (node[R].freq == MAX_FREQ) [[unlikely]] {
        Reconst();
        PlaceAll(t);
    }
    // The leaf, without a branch: counting it and trading places with the
    // last node l of its count leaves the count of its old place as it was
    // and adds one at l, so the leaf and the one at l swap places and l
    // counts one more. When the leaf is the last of its count, l is its own
    // place and the swap changes nothing.
    int n = t.prnt[T + c];
    unsigned k = node[n].freq + 1u;
    int l = EndOfRun(node, n, k);
    int j = node[l].son;
    if (j < T) [[unlikely]] {
        l = Exchange<Side::Encoder>(t, n, k);
    } else {
        int i = node[n].son;
        node[n].son = static_cast<std::int16_t>(j);
        node[l].son = static_cast<std::int16_t>(i);
        t.prnt[j] = static_cast<std::int16_t>(n);
        t.prnt[i] = static_cast<std::int16_t>(l);
        node[l].freq = static_cast<std::uint16_t>(k);
    }
    CountUpAbove<Side::Encoder>(t, l);
}

}  // namespace lzh
