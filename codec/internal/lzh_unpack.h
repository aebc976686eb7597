// The decoder, LZHUnpackWith: inlined into its caller with the caller's
// reader and writer. Included by codec/internal/lzh_inline.h.
#pragma once

#include "codec/internal/lzh_inline.h"
#include "codec/internal/lzh_state.h"
#include "codec/internal/lzh_tree.h"

#include <cstdint>
#include <cstring>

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
    // before them, so that input is read at the same points as that walk
    // reads it. That walk reads whenever 8 or fewer bits are left before a
    // bit, so after the bits it holds 8 to 15, and one count of bytes read
    // fits that.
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
    bool stopped = state.stop;
    EndLZH();
    // A cancel reads as the end of the input: the stop tells it apart.
    if (stopped) return LZHStopped;
    return damaged ? LZHDamaged : LZHDone;
}
