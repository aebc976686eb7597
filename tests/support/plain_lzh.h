// A plain LZH encoder and decoder written straight from the format's
// description, independently of the codec: the oracle that the tests check
// the codec's streams against, and the baseline of the speed comparison in
// bench_lzh_plain. As a small C program would have it: global arrays, one
// bit at a time through GetBit, the tree update with its linear search for
// the end of a run of equal counts, the code of a symbol by a walk to the
// root, byte-by-byte string compares in the search trees. The bytes come
// and go through an IO type with Get (a byte, or EOF at the end) and Put:
// buffered stdio, memory, or the codec's procedure callbacks.
//
// Header only, so that each caller's IO is inlined as the codec's callables
// are, and so that the Windows build of the benchmark compiles it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plain {

constexpr int N = 4096;
constexpr int F = 60;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;
constexpr int N_CHAR = 256 - THRESHOLD + F;
constexpr int T = N_CHAR * 2 - 1;
constexpr int R = T - 1;
constexpr unsigned MAX_FREQ = 0x8000;

// getc and putc on open files.
struct StdioIO {
    std::FILE* in;
    std::FILE* out;
    int Get() { return std::getc(in); }  // EOF at the end
    void Put(int c) { std::putc(c, out); }
};

// A buffer in, a buffer big enough out.
struct MemoryIO {
    const std::uint8_t* in;
    std::size_t inSize;
    std::size_t inPos;
    std::uint8_t* out;
    std::size_t outPos;
    int Get() { return inPos < inSize ? in[inPos++] : EOF; }
    void Put(int c) { out[outPos++] = static_cast<std::uint8_t>(c); }
};

// The codec's procedure callbacks, a byte a call.
struct ProcIO {
    void (*get)(void* data, std::uint16_t size, std::uint16_t& got);
    void (*put)(const void* data, std::uint16_t size, std::uint16_t& put);
    int Get() {
        unsigned char b = 0;
        std::uint16_t got = 0;
        get(&b, 1, got);
        return got == 1 ? b : EOF;
    }
    void Put(int c) {
        unsigned char b = static_cast<unsigned char>(c);
        std::uint16_t n = 0;
        put(&b, 1, n);
    }
};

// Cleared before every run, as the codec's own tables are.
struct State {
    unsigned char text_buf[N + F - 1];
    short lson[N + 1], rson[N + 257], dad[N + 1];
    unsigned short freq[T + 1];
    short prnt[T + N_CHAR];
    short son[T];
    unsigned short getbuf, putbuf;
    unsigned char getlen, putlen;
    long textsize, codesize;
    short match_position, match_length;
    unsigned char p_len[64], p_code[64], d_code[256], d_len[256];
    // Decoder: bytes asked for, and of them those before the first that
    // did not come.
    long long reads, delivered;
    bool failed;
};

inline State g;
// Tree rebuilds of the last run, and whether the last Decode was damaged:
// kept across Init.
inline int rebuilds;
inline bool damaged;

inline void Init() {
    std::memset(&g, 0, sizeof g);
    // Lengths from the table of the position code, codes assigned in
    // increasing order of v, each the next free code of its length.
    int code = 0, prevLen = 3;
    for (int v = 0; v < 64; v++) {
        int l = v == 0 ? 3 : v <= 3 ? 4 : v <= 11 ? 5 : v <= 23 ? 6 : v <= 47 ? 7 : 8;
        while (prevLen < l) {
            code *= 2;
            prevLen++;
        }
        g.p_len[v] = (unsigned char)l;
        g.p_code[v] = (unsigned char)(code << (8 - l));
        code++;
    }
    // Each byte decodes to the code it begins with.
    for (int b = 0; b < 256; b++) {
        for (int v = 0; v < 64; v++) {
            int l = g.p_len[v];
            if ((b >> (8 - l)) == (g.p_code[v] >> (8 - l))) {
                g.d_code[b] = (unsigned char)v;
                g.d_len[b] = (unsigned char)l;
            }
        }
    }
}

template <class IO>
void FillBits(IO& io) {
    while (g.getlen <= 8) {
        int b = io.Get();
        if (b == EOF) {
            b = 0;
            if (!g.failed) g.delivered = g.reads;
            g.failed = true;
        }
        g.reads++;
        g.getbuf = (unsigned short)(g.getbuf | (b << (8 - g.getlen)));
        g.getlen = (unsigned char)(g.getlen + 8);
    }
}

template <class IO>
int GetBit(IO& io) {
    FillBits(io);
    int bit = g.getbuf >> 15;
    g.getbuf = (unsigned short)(g.getbuf << 1);
    g.getlen--;
    return bit;
}

template <class IO>
int GetByte(IO& io) {
    FillBits(io);
    int byte = g.getbuf >> 8;
    g.getbuf = (unsigned short)(g.getbuf << 8);
    g.getlen = (unsigned char)(g.getlen - 8);
    return byte;
}

template <class IO>
void PutCode(IO& io, int l, unsigned short c) {
    g.putbuf = (unsigned short)(g.putbuf | (c >> g.putlen));
    g.putlen = (unsigned char)(g.putlen + l);
    if (g.putlen >= 8) {
        io.Put(g.putbuf >> 8);
        g.putlen = (unsigned char)(g.putlen - 8);
        if (g.putlen >= 8) {
            io.Put(g.putbuf & 0xFF);
            g.codesize += 2;
            g.putlen = (unsigned char)(g.putlen - 8);
            g.putbuf = (unsigned short)(c << (l - g.putlen));
        } else {
            g.putbuf = (unsigned short)(g.putbuf << 8);
            g.codesize += 1;
        }
    }
}

inline void StartHuff() {
    for (int c = 0; c < N_CHAR; c++) {
        g.freq[c] = 1;
        g.son[c] = (short)(c + T);
        g.prnt[c + T] = (short)c;
    }
    int i = 0;
    for (int j = N_CHAR; j <= R; j++) {
        g.freq[j] = (unsigned short)(g.freq[i] + g.freq[i + 1]);
        g.son[j] = (short)i;
        g.prnt[i] = g.prnt[i + 1] = (short)j;
        i += 2;
    }
    g.freq[T] = 0xFFFF;
    g.prnt[R] = 0;
}

inline void Reconst() {
    rebuilds++;
    int j = 0;
    for (int i = 0; i < T; i++) {
        if (g.son[i] >= T) {
            g.freq[j] = (unsigned short)((g.freq[i] + 1) / 2);
            g.son[j] = g.son[i];
            j++;
        }
    }
    int i = 0;
    for (j = N_CHAR; j < T; j++) {
        unsigned short f = (unsigned short)(g.freq[i] + g.freq[i + 1]);
        g.freq[j] = f;
        int k = j - 1;
        while (f < g.freq[k]) k--;
        k++;
        for (int m = j; m > k; m--) {
            g.freq[m] = g.freq[m - 1];
            g.son[m] = g.son[m - 1];
        }
        g.freq[k] = f;
        g.son[k] = (short)i;
        i += 2;
    }
    for (i = 0; i < T; i++) {
        int k = g.son[i];
        g.prnt[k] = (short)i;
        if (k < T) g.prnt[k + 1] = (short)i;
    }
}

inline void Update(int c) {
    if (g.freq[R] == MAX_FREQ) Reconst();
    c = g.prnt[c + T];
    do {
        unsigned k = ++g.freq[c];
        if (k > g.freq[c + 1]) {
            int l = c + 1;
            while (k > g.freq[++l]) {
            }
            l--;
            g.freq[c] = g.freq[l];
            g.freq[l] = (unsigned short)k;
            int i = g.son[c];
            g.prnt[i] = (short)l;
            if (i < T) g.prnt[i + 1] = (short)l;
            int j = g.son[l];
            g.son[l] = (short)i;
            g.prnt[j] = (short)c;
            if (j < T) g.prnt[j + 1] = (short)c;
            g.son[c] = (short)j;
            c = l;
        }
        c = g.prnt[c];
    } while (c != 0);
}

template <class IO>
int DecodeChar(IO& io) {
    int c = g.son[R];
    while (c < T) c = g.son[c + GetBit(io)];
    c -= T;
    Update(c);
    return c;
}

template <class IO>
int DecodePosition(IO& io) {
    int i = GetByte(io);
    int c = g.d_code[i] << 6;
    int j = g.d_len[i] - 2;
    while (j--) i = (i << 1) + GetBit(io);
    return c | (i & 0x3F);
}

template <class IO>
void EncodeChar(IO& io, int c) {
    // The parity of each node from the leaf up, the one nearest the root
    // ending at the top. A deep tree's codes pass 16 bits: they go out in
    // two pieces.
    std::uint32_t i = 0;
    int j = 0;
    int k = g.prnt[c + T];
    do {
        i >>= 1;
        if (k & 1) i += 0x80000000u;
        j++;
        k = g.prnt[k];
    } while (k != R);
    if (j <= 16) {
        PutCode(io, j, (unsigned short)(i >> 16));
    } else {
        PutCode(io, 16, (unsigned short)(i >> 16));
        PutCode(io, j - 16, (unsigned short)i);
    }
    Update(c);
}

template <class IO>
void EncodePosition(IO& io, int c) {
    int i = c >> 6;
    PutCode(io, g.p_len[i], (unsigned short)(g.p_code[i] << 8));
    PutCode(io, 6, (unsigned short)((c & 0x3F) << 10));
}

inline void InitTree() {
    for (int i = N + 1; i <= N + 256; i++) g.rson[i] = NIL;
    for (int i = 0; i <= N; i++) g.dad[i] = NIL;
}

inline void InsertNode(int r) {
    int cmp = 1;
    unsigned char* key = &g.text_buf[r];
    int p = N + 1 + key[0];
    g.rson[r] = g.lson[r] = NIL;
    g.match_length = 0;
    for (;;) {
        if (cmp >= 0) {
            if (g.rson[p] != NIL) p = g.rson[p];
            else {
                g.rson[p] = (short)r;
                g.dad[r] = (short)p;
                return;
            }
        } else {
            if (g.lson[p] != NIL) p = g.lson[p];
            else {
                g.lson[p] = (short)r;
                g.dad[r] = (short)p;
                return;
            }
        }
        int i;
        for (i = 1; i < F; i++)
            if ((cmp = key[i] - g.text_buf[p + i]) != 0) break;
        if (i > THRESHOLD) {
            int d = ((r - p) & (N - 1)) - 1;
            if (i > g.match_length) {
                g.match_position = (short)d;
                if ((g.match_length = (short)i) >= F) break;
            }
            if (i == g.match_length && d < g.match_position) g.match_position = (short)d;
        }
    }
    g.dad[r] = g.dad[p];
    g.lson[r] = g.lson[p];
    g.rson[r] = g.rson[p];
    g.dad[g.lson[p]] = (short)r;
    g.dad[g.rson[p]] = (short)r;
    if (g.rson[g.dad[p]] == p) g.rson[g.dad[p]] = (short)r;
    else g.lson[g.dad[p]] = (short)r;
    g.dad[p] = NIL;
}

inline void DeleteNode(int p) {
    int q;
    if (g.dad[p] == NIL) return;
    if (g.rson[p] == NIL) q = g.lson[p];
    else if (g.lson[p] == NIL) q = g.rson[p];
    else {
        q = g.lson[p];
        if (g.rson[q] != NIL) {
            do q = g.rson[q];
            while (g.rson[q] != NIL);
            g.rson[g.dad[q]] = g.lson[q];
            g.dad[g.lson[q]] = g.dad[q];
            g.lson[q] = g.lson[p];
            g.dad[g.lson[p]] = (short)q;
        }
        g.rson[q] = g.rson[p];
        g.dad[g.rson[p]] = (short)q;
    }
    g.dad[q] = g.dad[p];
    if (g.rson[g.dad[p]] == p) g.rson[g.dad[p]] = (short)q;
    else g.lson[g.dad[p]] = (short)q;
    g.dad[p] = NIL;
}

// Packs everything io delivers; returns the number of input bytes.
template <class IO>
long Encode(IO& io) {
    rebuilds = 0;
    Init();
    StartHuff();
    InitTree();
    int s = 0, r = N - F;
    for (int i = s; i < r; i++) g.text_buf[i] = ' ';
    int len, c;
    for (len = 0; len < F && (c = io.Get()) != EOF; len++) g.text_buf[r + len] = (unsigned char)c;
    g.textsize = len;
    for (int i = 1; i <= F; i++) InsertNode(r - i);
    InsertNode(r);
    do {
        if (g.match_length > len) g.match_length = (short)len;
        if (g.match_length <= THRESHOLD) {
            g.match_length = 1;
            EncodeChar(io, g.text_buf[r]);
        } else {
            EncodeChar(io, 255 - THRESHOLD + g.match_length);
            EncodePosition(io, g.match_position);
        }
        int last_match_length = g.match_length;
        int i;
        for (i = 0; i < last_match_length && (c = io.Get()) != EOF; i++) {
            DeleteNode(s);
            g.text_buf[s] = (unsigned char)c;
            if (s < F - 1) g.text_buf[s + N] = (unsigned char)c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
        }
        g.textsize += i;
        while (i++ < last_match_length) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) InsertNode(r);
        }
    } while (len > 0);
    if (g.putlen) {
        io.Put(g.putbuf >> 8);
        g.codesize++;
    }
    return g.textsize;
}

// Unpacks textsize bytes; a last match is written whole, past the size.
// Past the end of the input the stream reads as zero bits.
template <class IO>
void Decode(IO& io, long textsize) {
    rebuilds = 0;
    Init();
    StartHuff();
    for (int i = 0; i < N - F; i++) g.text_buf[i] = ' ';
    int r = N - F;
    long count = 0;
    while (count < textsize) {
        int c = DecodeChar(io);
        if (c < 256) {
            io.Put(c);
            g.text_buf[r++] = (unsigned char)c;
            r &= (N - 1);
            count++;
        } else {
            int i = (r - DecodePosition(io) - 1) & (N - 1);
            int j = c - 255 + THRESHOLD;
            for (int k = 0; k < j; k++) {
                c = g.text_buf[(i + k) & (N - 1)];
                io.Put(c);
                g.text_buf[r++] = (unsigned char)c;
                r &= (N - 1);
                count++;
            }
        }
    }
    // Bits taken from past the end of what the reader delivered, or a last
    // match past the size: not a stream the encoder makes for this size.
    long long taken = 8 * g.reads - g.getlen;
    damaged = (g.failed && taken > 8 * g.delivered) || count > textsize;
}

// Tree rebuilds of the last Encode or Decode: so that a test can show that
// its inputs reach them.
inline int Rebuilds() { return rebuilds; }

// Whether the last Decode took bits from past the end of its input, or
// wrote a last match past the size.
inline bool DecodeWasDamaged() { return damaged; }

}  // namespace plain
