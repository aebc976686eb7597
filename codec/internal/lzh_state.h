// The codec's data: the constants of the format, the records of the
// Huffman tree, the search trees and the decoder's table, all in one block
// of tables, and the one codec state.
#pragma once

#include <cstdint>

namespace lzh {

constexpr int N = 4096;          // ring buffer, the window
constexpr int F = 60;            // look-ahead, longest match
constexpr int THRESHOLD = 2;     // a match is coded only if longer
constexpr int NUL = N;           // no node in the search trees
constexpr int N_CHAR = 256 - THRESHOLD + F;  // bytes and lengths 3..60
constexpr int T = 2 * N_CHAR - 1;            // nodes of the Huffman tree
constexpr int R = T - 1;                     // root
constexpr unsigned MAX_FREQ = 0x8000;        // root frequency that rebuilds the tree

// Slack after the window so that the encoder can compare eight bytes at a
// time without running off its end.
constexpr int TextSlack = 16;
// Nodes looked at together for the end of a run of equal counts, and the
// sentinels after the tree that let the look run past its end.
constexpr int RunWindow = 8;

// A node of the encoder's search trees, the window position whose F bytes
// are its string: son[0] holds the smaller strings, son[1] the greater ones,
// so that the search takes the child by the compare's result, and first[]
// the second byte of each son's string (the first is the tree's); dad
// beside them, because a deletion reads all of them.
struct SearchNode {
    std::int16_t son[2];
    std::int16_t dad;
    std::uint8_t first[2];
};

// A node of the Huffman tree: its frequency and its first child (the
// second is son + 1; son >= T marks the leaf of symbol son - T), side by
// side because the decoder reads both on its way down and Update both on
// its way up.
struct Node {
    std::uint16_t freq;
    std::int16_t son;
};

// The decoder's table for the first TopBits bits of a code: for each value
// of them, the nodes the bit-by-bit walk from the root passes (at most
// TopBits of them after the root), and where it stands after them, a leaf
// (son >= T) or an inner node to go on from bit by bit. It is that walk
// kept, so it decodes the same symbols; one look replaces up to TopBits
// reads that each wait for the one before. Exchanges happen nearly all at
// the leaves, below the first seven levels even when all counts are near
// equal, so the table stays valid for long.
constexpr int TopBits = 7;
struct TopEntry {
    std::uint32_t stamp;  // valid when equal to Tables::topStamp
    std::int16_t son;
    std::uint8_t bits;    // bits taken
    std::int16_t path[TopBits];
};

// The encoder's view of the tree: for each position, the code that leads
// from the root to it (left-aligned) and its length.
struct EncoderPlaces {
    std::uint32_t code[T];
    std::uint8_t len[T];
};

struct Tables {
    std::uint8_t text_buf[N + F - 1 + TextSlack];
    SearchNode tree[N + 257];  // N+1+b: root of the tree of first byte b (son[1] only)
    Node node[T + RunWindow];     // node[T..].freq = 0xFFFF: sentinels
    std::int16_t prnt[T + N_CHAR];  // parent of each node; prnt[T+c]: node of symbol c's leaf
    std::int16_t grand[T];          // prnt[prnt[n]] of each node, 0 above the root's children
    EncoderPlaces enc;
    // Decoder: the table's entries are those of the tree while their stamp
    // is topStamp (a rebuild moves it on). read[n] = topStamp: some valid
    // entry read node n's son, and readAt[n] says which: node n stands at
    // some depth d with code x there, and the entries that read it are the
    // run of those that begin with x. An exchange changes the sons of just
    // the two nodes it swaps, so only their runs are walked again.
    std::uint32_t topStamp;
    std::uint32_t read[T];
    struct ReadRun {
        std::uint8_t first;  // first entry
        std::uint8_t depth;  // of the node: 1 << (TopBits - depth) entries
    } readAt[T];
    TopEntry top[1 << TopBits];
};

struct State {
    Tables* tables = nullptr;
    std::int32_t textsize = 0;  // encoder: bytes read
    // Encoder: InsertNode's result.
    std::int16_t match_position = 0;
    std::int16_t match_length = 0;
    bool stop = false;  // set by LZHStop
};
extern State state;

// Allocate (zero-filled, so that every stream decodes and encodes the same
// way each time) and release the codec's tables. Every entry point calls
// them.
void InitLZH();
void EndLZH();

// Position code: upper six bits of a position by prefix code, lower six
// as they are.
struct PositionTables {
    std::uint8_t p_len[64];
    std::uint8_t p_code[64];
    std::uint8_t d_code[256];
    std::uint8_t d_len[256];
};

constexpr PositionTables MakePositionTables() {
    PositionTables t{};
    // Code lengths by v: 3 bits for 0, 4 for 1..3, 5 for 4..11, 6 for
    // 12..23, 7 for 24..47, 8 for 48..63; canonical codes in order of v.
    unsigned next = 0;
    int lastLen = 3;
    for (int v = 0; v < 64; ++v) {
        int l = v < 1 ? 3 : v < 4 ? 4 : v < 12 ? 5 : v < 24 ? 6 : v < 48 ? 7 : 8;
        next <<= (l - lastLen);
        lastLen = l;
        t.p_len[v] = static_cast<std::uint8_t>(l);
        t.p_code[v] = static_cast<std::uint8_t>(next << (8 - l));
        // Every byte that begins with this code decodes to v.
        for (unsigned b = 0; b < (1u << (8 - l)); ++b) {
            t.d_code[t.p_code[v] + b] = static_cast<std::uint8_t>(v);
            t.d_len[t.p_code[v] + b] = static_cast<std::uint8_t>(l);
        }
        ++next;
    }
    return t;
}
inline constexpr PositionTables positions = MakePositionTables();

}  // namespace lzh
