// The LZH codec of the payload files: LZSS over a 4096-byte window with
// matches of 3 to 60 bytes, an adaptive Huffman code for literals and match
// lengths and a fixed prefix code for match positions. The stream has no
// header and no end symbol; the number of bytes to produce comes from
// outside.
//
// The codec reads and writes bytes through two callbacks and knows nothing
// of files. LZHUnpack and LZHPack take them as procedure pointers and hand
// over one byte at a time, as the callbacks always had it; LZHUnpackWith and
// LZHPackWith take any callable of the same shape, so that a caller's
// buffered reader and writer are inlined into the loops, and move bytes in
// blocks: LZHPackWith asks its reader for blocks of up to PackBlock bytes
// (any number up to that may come, 0 at the end) and hands its writer
// blocks of 1 to PackBlock bytes; LZHUnpackWith reads byte by byte and hands
// its put the output as runs of the window, each up to N bytes, in order
// (so its callable must take size bytes), whenever the window wraps and at
// the end. Both forms produce and read the same streams.
//
// There is one codec state, so one pack or unpack runs at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// size is 1 (LZHPackWith: up to PackBlock); got is the number of bytes
// delivered, 0 at the end.
using GetBytesProc = void (*)(void* data, std::uint16_t size, std::uint16_t& got);
// put is the number of bytes taken; the codec does not look at it.
using PutBytesProc = void (*)(const void* data, std::uint16_t size, std::uint16_t& put);

// The most bytes LZHPackWith asks its reader for, or hands its writer, at once.
constexpr std::uint16_t PackBlock = 64;

// How a decoding ended.
enum LZHResult {
    // Exactly textsize bytes, decoded from bits inside the input.
    LZHDone,
    // A callback called LZHStop.
    LZHStopped,
    // The stream is not one the encoder makes for this size: bits past the
    // end of the input were needed before the size had been produced (a
    // stream cut short, or a size too large for it), or the last match runs
    // past the size (the encoder never lets it). What was written is not the
    // file; the caller must treat it as a read failure.
    LZHDamaged,
};

// Decodes until exactly textsize bytes have been produced, or until a
// callback has called LZHStop. Never writes more than textsize bytes. A
// textsize of 0 or less reads nothing; a negative one, which no encoder
// writes, is LZHDamaged. Past the end of the input the stream reads as zero
// bits and decoding goes on, as the format has it (a reader that counts its
// requests past the end may stop it sooner); the result is LZHDamaged then.
LZHResult LZHUnpack(std::int32_t textsize, GetBytesProc getBytes, PutBytesProc putBytes);
// Encodes everything getBytes delivers until it reports the end;
// bytes_written receives the number of input bytes.
void LZHPack(std::int32_t& bytes_written, GetBytesProc getBytes, PutBytesProc putBytes);

// Allocate (zero-filled, so that every stream decodes and encodes the same
// way each time) and release the codec's arrays. Both entry points call them.
void InitLZH();
void EndLZH();

// Called from a callback: the decoder ends once the symbol it is decoding
// has been written out. Used for a cancel and for a stream that ends early.
void LZHStop();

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
    std::uint16_t getbuf = 0;
    std::uint8_t getlen = 0;
    std::uint16_t putbuf = 0;
    std::uint8_t putlen = 0;
    std::int32_t textsize = 0;
    std::int32_t codesize = 0;
    std::int16_t match_position = 0;
    std::int16_t match_length = 0;
    bool stop = false;
};
extern State state;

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

void StartHuff();
void Reconst();
void InitTree();
void InsertNode(int r);
void DeleteNode(int p);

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

template <class Get, class Put>
LZHResult LZHUnpackWith(std::int32_t textsize, Get getBytes, Put putBytes) {
    using namespace lzh;
    InitLZH();
    StartHuff();
    Tables& t = *state.tables;
    std::uint8_t* const text_buf = t.text_buf;
    const Node* const node = t.node;
    t.topStamp = 1;  // entries and read[] are zero: none valid

    // The bit buffer lives in registers here: the top 16 bits of getbuf are
    // the classic 16-bit buffer, taken from the top bit.
    std::uint32_t getbuf = 0;
    unsigned getlen = 0;
    // Bytes put into the buffer since the first one the reader did not
    // deliver. They are the last 8 * pastEnd bits put in, so while getlen
    // is at least that many none of them has been taken.
    unsigned pastEnd = 0;
    bool damaged = false;
    auto tookPastEnd = [&] { return pastEnd != 0 && 8 * pastEnd > getlen; };
    auto readByte = [&] {
        std::uint8_t b = 0;
        std::uint16_t got = 0;
        getBytes(&b, 1, got);
        if (got != 1) b = 0;  // past the end the stream reads as zero bits
        if (!damaged && (got != 1 || pastEnd != 0)) {
            if (tookPastEnd()) damaged = true;
            else ++pastEnd;
        }
        getbuf |= static_cast<std::uint32_t>(b) << (24 - getlen);
        getlen += 8;
    };
    auto refill = [&] {
        while (getlen <= 8) readByte();
    };
    // After the table's bits: the bytes the walk bit by bit would have read
    // before them, so that input is read as it always is. That walk reads
    // whenever 8 or fewer bits are left before a bit, so after the bits it
    // holds 8 to 15, and one count of bytes read fits that.
    auto catchUp = [&] {
        while (getlen < 8) readByte();
    };
    auto GetBit = [&]() -> unsigned {
        refill();
        unsigned bit = getbuf >> 31;
        getbuf <<= 1;
        --getlen;
        return bit;
    };
    auto GetByte = [&]() -> unsigned {
        refill();
        unsigned byte = getbuf >> 24;
        getbuf <<= 8;
        getlen -= 8;
        return byte;
    };
    // The output is the window's bytes in the order they are written, so
    // they go out as one run from where the last run ended (written) up to
    // r whenever r wraps round and at the end: the same bytes in the same
    // order as one put per byte, without a call per symbol.
    int written = 0;
    auto putRun = [&](int end) {
        if (end == written) return;
        std::uint16_t taken = 0;
        putBytes(text_buf + written, static_cast<std::uint16_t>(end - written), taken);
        written = end & (N - 1);
    };

    int r = N - F;
    written = r;
    std::memset(text_buf, ' ', N - F);
    std::int32_t count = 0;
    std::int16_t path[T];  // nodes of the last symbol's code, root first
    while (count < textsize) {
        // DecodeChar: from the root, bit 0 takes the first child. The first
        // TopBits bits from the table, which holds the same walk; the rest
        // bit by bit.
        refill();
        TopEntry& e = t.top[getbuf >> (32 - TopBits)];
        if (e.stamp != t.topStamp) {
            const unsigned index = getbuf >> (32 - TopBits);
            int n = node[R].son;  // changes only in a rebuild
            int b = 0;
            while (n < T && b < TopBits) {
                n += static_cast<int>((getbuf >> (31 - b)) & 1);
                e.path[b++] = static_cast<std::int16_t>(n);
                t.read[n] = t.topStamp;
                t.readAt[n] = {static_cast<std::uint8_t>(index >> (TopBits - b) << (TopBits - b)),
                               static_cast<std::uint8_t>(b)};
                n = node[n].son;
            }
            e.son = static_cast<std::int16_t>(n);
            e.bits = static_cast<std::uint8_t>(b);
            e.stamp = t.topStamp;
        }
        path[0] = R;
        std::memcpy(&path[1], e.path, sizeof e.path);
        int depth = e.bits;
        int c = e.son;
        getbuf <<= depth;
        getlen -= static_cast<unsigned>(depth);
        catchUp();
        while (c < T) {
            c += static_cast<int>(GetBit());
            path[++depth] = static_cast<std::int16_t>(c);
            c = node[c].son;
        }
        c -= T;
        UpdateAlong(path, depth, c);
        if (c < 256) {
            text_buf[r] = static_cast<std::uint8_t>(c);
            if (++r == N) {
                putRun(N);
                r = 0;
            }
            ++count;
        } else {
            // DecodePosition
            unsigned i = GetByte();
            unsigned pos = static_cast<unsigned>(positions.d_code[i]) << 6;
            // The rest bit by bit, refilling whenever 8 or fewer bits are
            // left: taken here as runs between refills.
            int j = positions.d_len[i] - 2;
            while (j > 0) {
                refill();
                int run = static_cast<int>(getlen) - 8 < j ? static_cast<int>(getlen) - 8 : j;
                i = (i << run) | (getbuf >> (32 - run));
                getbuf <<= run;
                getlen -= static_cast<unsigned>(run);
                j -= run;
            }
            pos |= i & 0x3F;
            unsigned from = static_cast<unsigned>(r - static_cast<int>(pos) - 1) & (N - 1);
            int length = c - 255 + THRESHOLD;
            // The encoder ends its last match at the size: one that runs
            // past it means a wrong size or a damaged stream. Nothing past
            // the size is written.
            if (length > textsize - count) {
                damaged = true;
                length = textsize - count;
            }
            // A match that wraps round the window goes one byte at a time.
            // Any other is one block copy when it does not overlap what it
            // produces (distance at least its length: the bytes exist
            // already), and byte by byte forward when it does.
            unsigned distance = pos + 1;
            if (from + static_cast<unsigned>(length) <= N && r + length <= N) {
                std::uint8_t* const to = text_buf + r;
                if (distance >= static_cast<unsigned>(length)) {
                    std::memmove(to, text_buf + from, static_cast<std::size_t>(length));
                } else {
                    for (int k = 0; k < length; ++k) to[k] = text_buf[from + static_cast<unsigned>(k)];
                }
                r += length;
                if (r == N) {
                    putRun(N);
                    r = 0;
                }
            } else {
                for (int k = 0; k < length; ++k) {
                    text_buf[r] = text_buf[(from + static_cast<unsigned>(k)) & (N - 1)];
                    if (++r == N) {
                        putRun(N);
                        r = 0;
                    }
                }
            }
            count += length;
        }
        if (state.stop) break;
    }
    putRun(r);
    if (tookPastEnd() || textsize < 0) damaged = true;
    state.getbuf = static_cast<std::uint16_t>(getbuf >> 16);
    state.getlen = static_cast<std::uint8_t>(getlen);
    bool stopped = state.stop;
    EndLZH();
    // A cancel reads as the end of the input: the stop tells it apart.
    if (stopped) return LZHStopped;
    return damaged ? LZHDamaged : LZHDone;
}

template <class Get, class Put>
void LZHPackWith(std::int32_t& bytes_written, Get getBytes, Put putBytes) {
    using namespace lzh;
    InitLZH();
    state.textsize = 0;
    StartHuff();
    InitTree();
    Tables& t = *state.tables;
    PlaceAll(t);
    std::uint8_t* const text_buf = t.text_buf;

    // Input in blocks, taken a byte at a time: the bytes and their order are
    // those of a reader asked for each byte. At the end the reader is asked
    // again on every read, as one asked byte by byte would be.
    std::uint8_t in[PackBlock];
    unsigned inPos = 0, inFill = 0;
    auto read = [&](std::uint8_t& c) -> bool {
        if (inPos == inFill) [[unlikely]] {
            std::uint16_t got = 0;
            getBytes(in, PackBlock, got);
            if (got == 0) return false;
            inPos = 0;
            inFill = got < PackBlock ? got : PackBlock;
        }
        c = in[inPos++];
        return true;
    };
    // The bits in order, the first at the top of acc. At most 7 bits wait
    // between calls, so a call may add up to 24 (codes have at most 21, a
    // position 14). Each call stores acc's bytes behind the whole bytes
    // waiting in out and counts the ones it filled, without a branch on how
    // many; out goes to the writer when nearly full. The bytes and their
    // order are those of a writer that puts each byte as it fills, and the
    // last one is padded with zero bits as before.
    std::uint32_t acc = 0;
    unsigned pending = 0;
    std::uint8_t out[PackBlock + 4];
    unsigned waiting = 0;
    std::int32_t codesize = 0;
    auto flush = [&] {
        if (waiting == 0) return;
        std::uint16_t taken = 0;
        putBytes(out, static_cast<std::uint16_t>(waiting), taken);
        codesize += static_cast<std::int32_t>(waiting);
        waiting = 0;
    };
    auto PutBits = [&](unsigned l, std::uint32_t bits) {
        acc |= bits >> pending;
        pending += l;
        // All four bytes of acc, first byte first, in one store (the byte
        // past the whole ones is stored again by the next call).
        static_assert(std::endian::native == std::endian::little);
        const std::uint32_t bytes = __builtin_bswap32(acc);
        std::memcpy(out + waiting, &bytes, sizeof bytes);
        unsigned whole = pending >> 3;  // 0 to 3
        waiting += whole;
        acc <<= 8 * whole;
        pending &= 7;
        if (waiting > PackBlock - 3) flush();  // room for the next call's three
    };
    auto EncodeChar = [&](int c) {
        // The code of the leaf's position, kept up to date by the update.
        int p = t.prnt[T + c];
        PutBits(t.enc.len[p], t.enc.code[p]);
        EncoderUpdate(t, c);
    };
    auto EncodePosition = [&](unsigned c) {
        // The prefix code of the upper six bits and the lower six, in one.
        unsigned v = c >> 6;
        unsigned l = positions.p_len[v];
        PutBits(l + 6, (static_cast<std::uint32_t>(positions.p_code[v]) << 24) |
                           (static_cast<std::uint32_t>(c & 0x3F) << (26 - l)));
    };

    int s = 0;
    int r = N - F;
    std::memset(text_buf, ' ', r);
    int lookahead = 0;
    std::uint8_t c = 0;
    while (lookahead < F && read(c)) text_buf[r + lookahead++] = c;
    state.textsize = lookahead;
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
        if (state.match_length > lookahead) state.match_length = static_cast<std::int16_t>(lookahead);
        // One place that codes a symbol, so that it is inlined here once.
        int symbol;
        if (state.match_length <= THRESHOLD) {
            state.match_length = 1;
            symbol = text_buf[r];
        } else {
            symbol = 255 - THRESHOLD + state.match_length;
        }
        EncodeChar(symbol);
        if (symbol >= 256) EncodePosition(static_cast<unsigned>(state.match_position));
        int last = state.match_length;
        int i = 0;
        while (i < last && read(c)) {
            DeleteNode(s);
            text_buf[s] = c;
            if (s < F - 1) text_buf[s + N] = c;  // the mirror past the end
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
            ++i;
        }
        state.textsize += i;
        while (i < last) {
            ++i;
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--lookahead != 0) InsertNode(r);
        }
    } while (lookahead > 0);
    // EncodeEnd: the last byte is padded with zero bits.
    if (pending != 0) out[waiting++] = static_cast<std::uint8_t>(acc >> 24);
    flush();
    state.codesize = codesize;
    bytes_written = state.textsize;
    EndLZH();
}
