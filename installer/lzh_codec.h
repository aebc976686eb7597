// The LZH codec of the payload files: LZSS over a 4096-byte window with
// matches of 3 to 60 bytes, an adaptive Huffman code for literals and match
// lengths and a fixed prefix code for match positions. The stream has no
// header and no end symbol; the number of bytes to produce comes from
// outside.
//
// The codec reads and writes bytes one at a time through two callbacks and
// knows nothing of files. LZHUnpack and LZHPack take them as procedure
// pointers; LZHUnpackWith and LZHPackWith take any callable of the same
// shape, so that a caller's buffered reader and writer are inlined into the
// loops. Both forms produce and read the same streams.
//
// There is one codec state, so one pack or unpack runs at a time.
#pragma once

#include <cstdint>
#include <cstring>

// size is always 1; got is the number of bytes delivered, 0 at the end.
using GetBytesProc = void (*)(void* data, std::uint16_t size, std::uint16_t& got);
// put is the number of bytes taken; the codec does not look at it.
using PutBytesProc = void (*)(const void* data, std::uint16_t size, std::uint16_t& put);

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

struct Tables {
    std::uint8_t text_buf[N + F - 1 + TextSlack];
    SearchNode tree[N + 257];  // N+1+b: root of the tree of first byte b (son[1] only)
    Node node[T + RunWindow];     // node[T..].freq = 0xFFFF: sentinels
    std::int16_t prnt[T + N_CHAR];  // parent of each node; prnt[T+c]: node of symbol c's leaf
    // Decoder: the table's entries are those of the tree while their stamp
    // is topStamp. read[n] = topStamp: some valid entry read node n's son.
    // Only an exchange at such a node or a rebuild changes what an entry
    // gives; either moves topStamp on, which leaves every entry to be
    // walked again when next used.
    std::uint32_t topStamp;
    std::uint32_t read[T];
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
    std::uint32_t code = 0;  // last Huffman code written, left-aligned
    std::uint16_t len = 0;   // and its length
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
        int n = 0;
        for (int m = 1; m <= RunWindow; ++m) n += node[l + m].freq < k ? 1 : 0;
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

// Node c's count has passed its neighbour's: c trades places with the last
// node of its old count, subtrees and all. Returns where the count now is.
inline int Exchange(Tables& t, int c, unsigned k) {
    Node* const node = t.node;
    int l = EndOfRun(node, c + 1, k);
    t.topStamp += (t.read[c] == t.topStamp) | (t.read[l] == t.topStamp);
    node[c].freq = node[l].freq;
    node[l].freq = static_cast<std::uint16_t>(k);
    int i = node[c].son;
    SetParent(t, i, l);
    int j = node[l].son;
    node[l].son = static_cast<std::int16_t>(i);
    SetParent(t, j, c);
    node[c].son = static_cast<std::int16_t>(j);
    return l;
}

// Counts node c and each of its ancestors up to the root.
inline void CountUpFrom(Tables& t, int c) {
    Node* const node = t.node;
    do {
        unsigned k = ++node[c].freq;
        if (k > node[c + 1].freq) c = Exchange(t, c, k);
        c = t.prnt[c];
    } while (c != 0);
}

// Counts the coded symbol c and keeps the nodes in order of frequency.
inline void Update(int c) {
    Tables& t = *state.tables;
    if (t.node[R].freq == MAX_FREQ) Reconst();
    CountUpFrom(t, t.prnt[T + c]);
}

// The same for the decoder, which knows the path it has just walked from
// the root (path[0]) down to the symbol's leaf (path[depth]). Until the
// first exchange that path is the chain of parents, so the counts along it
// need no walk from parent to parent; after one, the walk goes on from
// where the count moved.
inline void UpdateAlong(const std::int16_t* path, int depth, int c) {
    Tables& t = *state.tables;
    Node* const node = t.node;
    if (node[R].freq == MAX_FREQ) {
        Reconst();
        CountUpFrom(t, t.prnt[T + c]);
        return;
    }
    for (int d = depth; d >= 0; --d) {
        int n = path[d];
        unsigned k = ++node[n].freq;
        if (k > node[n + 1].freq) {
            int l = Exchange(t, n, k);
            int up = t.prnt[l];
            if (up != 0) CountUpFrom(t, up);
            return;
        }
    }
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
    auto put = [&](std::uint8_t c) {
        std::uint16_t taken = 0;
        putBytes(&c, 1, taken);
    };

    int r = N - F;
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
            int n = node[R].son;
            int b = 0;
            t.read[R] = t.topStamp;
            while (n < T && b < TopBits) {
                n += static_cast<int>((getbuf >> (31 - b)) & 1);
                e.path[b++] = static_cast<std::int16_t>(n);
                t.read[n] = t.topStamp;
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
            put(static_cast<std::uint8_t>(c));
            text_buf[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & (N - 1);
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
            // One byte at a time: a match may overlap what it produces.
            for (int k = 0; k < length; ++k) {
                std::uint8_t b = text_buf[(from + k) & (N - 1)];
                put(b);
                text_buf[r] = b;
                r = (r + 1) & (N - 1);
            }
            count += length;
        }
        if (state.stop) break;
    }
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
    std::uint8_t* const text_buf = t.text_buf;

    auto read = [&](std::uint8_t& c) -> bool {
        std::uint16_t got = 0;
        getBytes(&c, 1, got);
        return got == 1;
    };
    auto put = [&](std::uint8_t c) {
        std::uint16_t taken = 0;
        putBytes(&c, 1, taken);
    };
    // PutCode: appends the l (1..16) leading bits of c.
    auto PutCode = [&](int l, unsigned c) {
        unsigned putlen = state.putlen;
        unsigned putbuf = state.putbuf | ((c & 0xFFFF) >> putlen);
        putlen += l;
        if (putlen >= 8) {
            put(static_cast<std::uint8_t>(putbuf >> 8));
            putlen -= 8;
            if (putlen >= 8) {
                put(static_cast<std::uint8_t>(putbuf));
                state.codesize += 2;
                putlen -= 8;
                putbuf = c << (l - putlen);
            } else {
                putbuf <<= 8;
                state.codesize += 1;
            }
        }
        state.putbuf = static_cast<std::uint16_t>(putbuf);
        state.putlen = static_cast<std::uint8_t>(putlen);
    };
    auto EncodeChar = [&](int c) {
        // The bit of each node is its index's parity; the bit nearest the
        // root goes first. A tree whose frequencies stay below MAX_FREQ is
        // at most about 22 deep, so 32 bits hold every code; a code longer
        // than 16 bits goes out in two pieces.
        std::uint32_t i = 0;
        int j = 0;
        int k = t.prnt[T + c];
        do {
            i = (i >> 1) | (static_cast<std::uint32_t>(k & 1) << 31);
            ++j;
            k = t.prnt[k];
        } while (k != R);
        if (j <= 16) {
            PutCode(j, i >> 16);
        } else {
            PutCode(16, i >> 16);
            PutCode(j - 16, i & 0xFFFF);
        }
        state.code = i;
        state.len = static_cast<std::uint16_t>(j);
        Update(c);
    };
    auto EncodePosition = [&](unsigned c) {
        unsigned v = c >> 6;
        PutCode(positions.p_len[v], static_cast<unsigned>(positions.p_code[v]) << 8);
        PutCode(6, (c & 0x3F) << 10);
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
        if (state.match_length <= THRESHOLD) {
            state.match_length = 1;
            EncodeChar(text_buf[r]);
        } else {
            EncodeChar(255 - THRESHOLD + state.match_length);
            EncodePosition(static_cast<unsigned>(state.match_position));
        }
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
    if (state.putlen != 0) {
        put(static_cast<std::uint8_t>(state.putbuf >> 8));
        state.codesize += 1;
    }
    bytes_written = state.textsize;
    EndLZH();
}
