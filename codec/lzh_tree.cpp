/*
 * Builds the adaptive Huffman tree and rebuilds it in place, as an array in rising order of
 * frequency with the root at R. A node's son is the first of two adjacent children, or T plus the
 * symbol at a leaf. StartHuff needs the tables that InitLZH allocates.
 */
#include "codec/internal/lzh_tree.h"

#include <cstring>

namespace lzh {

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
            // Rounding up keeps a count of 1 at 1, so no leaf falls to zero; 5 becomes 3.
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
        // The scan down stops at i + 1 at the latest, as f includes that node's frequency.
        int k = j - 1;
        while (f < node[k].freq) --k;
        ++k;
        std::memmove(&node[k + 1], &node[k], static_cast<std::size_t>(j - k) * sizeof node[0]);
        node[k].freq = f;
        node[k].son = static_cast<std::int16_t>(i);
        i += 2;
    }
    // Parents are set last because the insertions above shift nodes.
    for (i = 0; i < T; ++i) SetParent(t, node[i].son, i);
    AllGrands(t);
    ++t.topStamp;  // the decoder's table no longer holds
}

}  // namespace lzh
