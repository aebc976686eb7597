// The encoder, LZHPackWith: inlined into its caller with the caller's
// reader and writer. Included by codec/internal/lzh_inline.h.
#pragma once

#include "codec/internal/lzh_inline.h"
#include "codec/internal/lzh_search.h"
#include "codec/internal/lzh_state.h"
#include "codec/internal/lzh_tree.h"

#include <bit>
#include <cstdint>
#include <cstring>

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
    // last one is padded with zero bits.
    std::uint32_t acc = 0;
    unsigned pending = 0;
    std::uint8_t out[PackBlock + 4];
    unsigned waiting = 0;
    auto flush = [&] {
        if (waiting == 0) return;
        std::uint16_t taken = 0;
        putBytes(out, static_cast<std::uint16_t>(waiting), taken);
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
    bytes_written = state.textsize;
    EndLZH();
}
