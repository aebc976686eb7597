/*
 * Packs and unpacks byte streams by finding repeats in a 4096-byte circular window and coding
 * literals and match lengths in a Huffman tree that adapts after each symbol. Pack keeps the
 * window's strings in search trees, so inserting a string also finds its match; Unpack rebuilds
 * the same window and Huffman tree from the bits. Both must change the Huffman tree identically,
 * symbol by symbol, or the rest of the stream loses its meaning. Tables, buffers and callbacks are
 * namespace-level state reset at the start of a run, so runs cannot overlap.
 */
#include "tests/lzh/reference_lzh.h"

#include <cstring>

namespace ref {
namespace {

const int N = 4096;
const int F = 60;
const int THRESHOLD = 2;
// One past the last window index, meaning no child or no parent. The link arrays have a slot for
// it, so a write through an empty link lands there and harms no real node.
const int NUL = N;
// 314 symbols: 256 literals, then one for each match length from 3 to 60. Length 3 is symbol 256
// and length 60 is symbol 313.
const int N_CHAR = 256 - THRESHOLD + F;
const int T = N_CHAR * 2 - 1;
const int R = T - 1;
const unsigned MAX_FREQ = 0x8000;

// Zeroed before every run, as the codec's own arrays are.
unsigned char text_buf[N + F - 1];
// rson[N + 1 + b] is the root link of the tree of strings that begin with byte b. Roots have no
// left side, which is why lson is shorter.
short lson[N + 1], rson[N + 257], dad[N + 1];
unsigned short freq[T + 1];
short prnt[T + N_CHAR];
// A value below T is the left child, with the right one at the next index; T or more is a leaf for
// symbol value - T. prnt uses the same numbering, so prnt[c + T] finds the leaf of symbol c.
short son[T];

// Pending bits sit at the top of each buffer; getlen and putlen count them.
unsigned short getbuf, putbuf;
unsigned char getlen, putlen;
long textsize, codesize;
short match_position, match_length;

GetProc get;
PutProc put;
int rebuilds;
// While unpacking: bytes the reader delivered before it first failed, and
// bits the decoder has taken.
long long delivered;
bool failed;
long long taken;
bool damaged;

unsigned char p_len[64], p_code[64], d_code[256], d_len[256];

// The codes are kept left-aligned in a byte. For v = 1 the running code 1 doubles to 2 and is
// stored as 0x20; for v = 4 it is 5, doubles to 10 and is stored as 0x50.
void MakeTables() {
    // Lengths from the table of the position code, codes assigned in
    // increasing order of v, each the next free code of its length.
    int code = 0, prevLen = 3;
    for (int v = 0; v < 64; v++) {
        int l;
        if (v == 0) l = 3;
        else if (v <= 3) l = 4;
        else if (v <= 11) l = 5;
        else if (v <= 23) l = 6;
        else if (v <= 47) l = 7;
        else l = 8;
        while (prevLen < l) {
            code = code * 2;
            prevLen++;
        }
        p_len[v] = (unsigned char)l;
        p_code[v] = (unsigned char)(code << (8 - l));
        code++;
    }
    for (int b = 0; b < 256; b++) {
        for (int v = 0; v < 64; v++) {
            int l = p_len[v];
            // No code is a prefix of another, so one v claims each byte: 0x00 to 0x1F all begin
            // with 000 and give v = 0, length 3.
            if ((b >> (8 - l)) == (p_code[v] >> (8 - l))) {
                d_code[b] = (unsigned char)v;
                d_len[b] = (unsigned char)l;
            }
        }
    }
}

void InitLZH() {
    std::memset(text_buf, 0, sizeof text_buf);
    std::memset(lson, 0, sizeof lson);
    std::memset(rson, 0, sizeof rson);
    std::memset(dad, 0, sizeof dad);
    std::memset(freq, 0, sizeof freq);
    std::memset(prnt, 0, sizeof prnt);
    std::memset(son, 0, sizeof son);
    getbuf = getlen = putbuf = putlen = 0;
    textsize = codesize = 0;
    match_position = match_length = 0;
    MakeTables();
}

int GetBit() {
    // Refilling at 8 bits or fewer keeps the shift below from going negative. It also reads ahead,
    // so the bits used are counted in taken, apart from the bytes fetched.
    while (getlen <= 8) {
        unsigned char b = 0;
        unsigned short got = 0;
        get(&b, 1, got);
        if (got != 1) b = 0;
        if (got != 1) failed = true;
        if (!failed) delivered++;
        getbuf = (unsigned short)(getbuf | (b << (8 - getlen)));
        getlen = (unsigned char)(getlen + 8);
    }
    taken += 1;
    int bit = (getbuf & 0x8000) ? 1 : 0;
    getbuf = (unsigned short)(getbuf << 1);
    getlen--;
    return bit;
}

int GetByte() {
    while (getlen <= 8) {
        unsigned char b = 0;
        unsigned short got = 0;
        get(&b, 1, got);
        if (got != 1) b = 0;
        if (got != 1) failed = true;
        if (!failed) delivered++;
        getbuf = (unsigned short)(getbuf | (b << (8 - getlen)));
        getlen = (unsigned char)(getlen + 8);
    }
    taken += 8;
    int byte = getbuf >> 8;
    getbuf = (unsigned short)(getbuf << 8);
    getlen = (unsigned char)(getlen - 8);
    return byte;
}

void PutByte(unsigned char c) {
    unsigned short n = 0;
    put(&c, 1, n);
}

// Takes l bits, at most 16, from the top of c; the bits below them must be zero because they are
// ORed in too. With 5 bits pending and l = 14, two bytes go out and c << 11 keeps the last 3 bits.
void PutCode(int l, unsigned short c) {
    putbuf = (unsigned short)(putbuf | (c >> putlen));
    putlen = (unsigned char)(putlen + l);
    if (putlen >= 8) {
        PutByte((unsigned char)(putbuf >> 8));
        putlen = (unsigned char)(putlen - 8);
        if (putlen >= 8) {
            PutByte((unsigned char)putbuf);
            codesize += 2;
            putlen = (unsigned char)(putlen - 8);
            putbuf = (unsigned short)(c << (l - putlen));
        } else {
            putbuf = (unsigned short)(putbuf << 8);
            codesize += 1;
        }
    }
}

// Sends the last 1 to 7 bits, filled up with zero bits; must follow the last PutCode.
void EncodeEnd() {
    if (putlen != 0) {
        PutByte((unsigned char)(putbuf >> 8));
        codesize += 1;
    }
}

void StartHuff() {
    for (int c = 0; c < N_CHAR; c++) {
        freq[c] = 1;
        son[c] = (short)(c + T);
        prnt[c + T] = (short)c;
    }
    int i = 0;
    for (int j = N_CHAR; j <= R; j++) {
        freq[j] = (unsigned short)(freq[i] + freq[i + 1]);
        son[j] = (short)i;
        prnt[i] = prnt[i + 1] = (short)j;
        i += 2;
    }
    // The sentinel stops Update's scan beyond the root. Parent 0 ends its climb, since node 0 is a
    // leaf and can be nobody's parent.
    freq[T] = 0xFFFF;
    prnt[R] = 0;
}

// Halves the leaf counts and builds the inner nodes anew. Leaves keep their order, so the counts
// stay sorted by index, which Update relies on.
void Reconst() {
    rebuilds++;
    int j = 0;
    for (int i = 0; i < T; i++) {
        if (son[i] >= T) {
            // Rounding up keeps a count of 1 at 1, so none falls to zero.
            freq[j] = (unsigned short)((freq[i] + 1) / 2);
            son[j] = son[i];
            j++;
        }
    }
    int i = 0;
    for (j = N_CHAR; j < T; j++) {
        unsigned short f = (unsigned short)(freq[i] + freq[i + 1]);
        freq[j] = f;
        // Finds the place after the last node whose count is not above f. The search stops at i +
        // 1 at the latest, so both children stay below their parent.
        int k = j - 1;
        while (f < freq[k]) k--;
        k++;
        for (int m = j; m > k; m--) {
            freq[m] = freq[m - 1];
            son[m] = son[m - 1];
        }
        freq[k] = f;
        son[k] = (short)i;
        i += 2;
    }
    for (i = 0; i < T; i++) {
        int k = son[i];
        if (k >= T) {
            prnt[k] = (short)i;
        } else {
            prnt[k] = (short)i;
            prnt[k + 1] = (short)i;
        }
    }
}

// Adds one to each count from the leaf to the root, keeping counts in index order. Must run after
// the symbol is coded or decoded, since both sides need the tree as it was before it.
void Update(int c) {
    if (freq[R] == MAX_FREQ) Reconst();
    c = prnt[c + T];
    do {
        freq[c]++;
        unsigned k = freq[c];
        if (k > freq[c + 1]) {
            // Swaps with the last node of the run of equal counts. Raising the first of 3, 3, 3, 5
            // gives 3, 3, 4, 5, and the climb goes on from the new place.
            int l = c + 1;
            while (freq[l] < k) l++;
            l--;
            freq[c] = freq[l];
            freq[l] = (unsigned short)k;
            int i = son[c];
            prnt[i] = (short)l;
            if (i < T) prnt[i + 1] = (short)l;
            int j = son[l];
            son[l] = (short)i;
            prnt[j] = (short)c;
            if (j < T) prnt[j + 1] = (short)c;
            son[c] = (short)j;
            c = l;
        }
        c = prnt[c];
    } while (c != 0);
}

int DecodeChar() {
    int c = son[R];
    while (c < T) c = son[c + GetBit()];
    c -= T;
    Update(c);
    return c;
}

// The first byte holds the whole prefix code and some of the lower six bits; d_len - 2 more bits
// complete them. For position 100 the bits are 0010 100100: byte 0x29 gives 64, two more bits make
// 0xA4, and its low six bits add 36.
int DecodePosition() {
    int i = GetByte();
    int c = d_code[i] << 6;
    int j = d_len[i] - 2;
    while (j-- > 0) i = (i << 1) + GetBit();
    return c | (i & 0x3F);
}

void EncodeChar(int c) {
    // Bits from the leaf up; the one nearest the root is sent first.
    int bits[T];
    int j = 0;
    int k = prnt[c + T];
    do {
        // Siblings sit at an even index and the odd one after it, so parity tells right from left.
        bits[j++] = k & 1;
        k = prnt[k];
    } while (k != R);
    if (j <= 16) {
        unsigned short i = 0;
        for (int m = 0; m < j; m++) {
            i = (unsigned short)(i >> 1);
            if (bits[m]) i = (unsigned short)(i + 0x8000);
        }
        PutCode(j, i);
    } else {
        for (int m = j - 1; m >= 0; m--) PutCode(1, (unsigned short)(bits[m] << 15));
    }
    Update(c);
}

void EncodePosition(int c) {
    int i = c >> 6;
    PutCode(p_len[i], (unsigned short)(p_code[i] << 8));
    PutCode(6, (unsigned short)((c & 0x3F) << 10));
}

void InitTree() {
    for (int i = N + 1; i <= N + 256; i++) rson[i] = NUL;
    for (int i = 0; i <= N; i++) dad[i] = NUL;
}

// Adds the string at r to the tree of its first byte and leaves the longest match met on the way
// in match_length and match_position. A failed search ends at the empty link where r is hung.
void InsertNode(int r) {
    int cmp = 1;
    unsigned char* key = &text_buf[r];
    int p = N + 1 + key[0];
    rson[r] = lson[r] = NUL;
    match_length = 0;
    for (;;) {
        if (cmp >= 0) {
            if (rson[p] != NUL) {
                p = rson[p];
            } else {
                rson[p] = (short)r;
                dad[r] = (short)p;
                return;
            }
        } else {
            if (lson[p] != NUL) {
                p = lson[p];
            } else {
                lson[p] = (short)r;
                dad[r] = (short)p;
                return;
            }
        }
        int i = 1;
        while (i < F) {
            cmp = key[i] - text_buf[p + i];
            if (cmp != 0) break;
            i++;
        }
        if (i > THRESHOLD) {
            // The distance less one, modulo the window: r = 5 and p = 4090 are 11 apart, so d =
            // 10. Among equal lengths the nearest wins.
            int d = ((r - p) & (N - 1)) - 1;
            if (i > match_length) {
                match_position = (short)d;
                match_length = (short)i;
                if (match_length >= F) break;
            }
            if (i == match_length && d < match_position) match_position = (short)d;
        }
    }
    // All 60 bytes are equal, so r takes over p's links and p leaves the tree. A later
    // DeleteNode(p) then returns at once.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = (short)r;
    dad[rson[p]] = (short)r;
    if (rson[dad[p]] == p) rson[dad[p]] = (short)r;
    else lson[dad[p]] = (short)r;
    dad[p] = NUL;
}

// With two children, the node's place goes to the greatest string of its left subtree, which keeps
// the search order.
void DeleteNode(int p) {
    int q;
    if (dad[p] == NUL) return;
    if (rson[p] == NUL) {
        q = lson[p];
    } else if (lson[p] == NUL) {
        q = rson[p];
    } else {
        q = lson[p];
        if (rson[q] != NUL) {
            while (rson[q] != NUL) q = rson[q];
            rson[dad[q]] = lson[q];
            dad[lson[q]] = dad[q];
            lson[q] = lson[p];
            dad[lson[p]] = (short)q;
        }
        rson[q] = rson[p];
        dad[rson[p]] = (short)q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p) rson[dad[p]] = (short)q;
    else lson[dad[p]] = (short)q;
    dad[p] = NUL;
}

bool ReadByte(unsigned char& c) {
    unsigned short got = 0;
    get(&c, 1, got);
    return got == 1;
}

}  // namespace

// Pack starts this count at zero but Unpack adds to it, so read it before unpacking.
int Rebuilds() { return rebuilds; }

bool UnpackWasDamaged() { return damaged; }

void Pack(std::int32_t& bytes_written, GetProc getBytes, PutProc putBytes) {
    get = getBytes;
    put = putBytes;
    rebuilds = 0;
    InitLZH();
    textsize = 0;
    StartHuff();
    InitTree();
    int s = 0;
    int r = N - F;
    for (int i = 0; i < r; i++) text_buf[i] = ' ';
    int len = 0;
    unsigned char c;
    while (len < F && ReadByte(c)) {
        text_buf[r + len] = c;
        len++;
    }
    textsize = len;
    // These strings run up to 59 bytes into the input, which must therefore be loaded first. The
    // string at r goes last so that its match is the one left for the loop.
    for (int i = 1; i <= F; i++) InsertNode(r - i);
    InsertNode(r);
    do {
        // The search compares 60 bytes even when fewer remain; without this cut a match would run
        // past the end of the input.
        if (match_length > len) match_length = (short)len;
        if (match_length <= THRESHOLD) {
            match_length = 1;
            EncodeChar(text_buf[r]);
        } else {
            EncodeChar(255 - THRESHOLD + match_length);
            EncodePosition(match_position);
        }
        int last = match_length;
        int i = 0;
        while (i < last && ReadByte(c)) {
            // The old string at s has to leave the tree before its first byte is overwritten.
            DeleteNode(s);
            text_buf[s] = c;
            // The first 59 bytes are repeated after the window so that a comparison starting near
            // its end needs no wrapping.
            if (s < F - 1) text_buf[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
            i++;
        }
        textsize += i;
        // Once input runs out, the window still advances over the rest of the coded symbol while
        // len shrinks, which ends the outer loop.
        while (i < last) {
            i++;
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            len--;
            if (len != 0) InsertNode(r);
        }
    } while (len > 0);
    EncodeEnd();
    bytes_written = (std::int32_t)textsize;
}

void Unpack(std::int32_t size, GetProc getBytes, PutProc putBytes) {
    get = getBytes;
    put = putBytes;
    InitLZH();
    StartHuff();
    delivered = 0;
    failed = false;
    taken = 0;
    int r = N - F;
    for (int i = 0; i < r; i++) text_buf[i] = ' ';
    std::int32_t count = 0;
    while (count < size) {
        int c = DecodeChar();
        if (c < 256) {
            PutByte((unsigned char)c);
            text_buf[r] = (unsigned char)c;
            r = (r + 1) & (N - 1);
            count++;
        } else {
            // Position 0 means the byte just written. Copying one byte at a time lets a match read
            // its own output, so position 0 with length 60 repeats that byte 60 times.
            int i = (r - DecodePosition() - 1) & (N - 1);
            int j = c - 255 + THRESHOLD;
            for (int k = 0; k < j; k++) {
                c = text_buf[(i + k) & (N - 1)];
                PutByte((unsigned char)c);
                text_buf[r] = (unsigned char)c;
                r = (r + 1) & (N - 1);
                count++;
            }
        }
    }
    // Bytes fetched ahead but not used do no harm here. A last match that overshoots size counts
    // as damage, and so does a negative size, as count stays 0.
    damaged = taken > 8 * delivered || count > size;
}

}  // namespace ref
