// The comparison of our LZH codec with the plain implementation of the same
// algorithm (tests/support/plain_lzh.h, the tests' oracle), shared by
// bench_lzh_plain (Linux) and bench_lzh_plain_wine (the Windows build, run under Wine): the inputs, the
// four ways of running each side, the checks and the timing. Only standard
// C++ and the program's own file layer here, so that both builds compile
// the same code; how the text input is made stays with each program.
//
// Each case runs both sides in turn, the order swapped every run, and
// prints the median time of each side and the ratio plain / ours (above 1:
// ours is faster), its median and its range over the runs. Before timing,
// the streams are checked to be byte-identical and the round trips to give
// the input back.
#pragma once

#include "bench/bench_support.h"
#include "codec/lzh.h"
#include "codec/packed_file.h"
#include "tests/support/plain_lzh.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lzh_compare {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t MiB = 1 << 20;
constexpr std::size_t TextSize = 8 * MiB;
constexpr std::size_t OtherSize = 4 * MiB;

// Words and lines, for a machine without /usr/include.
inline Bytes GeneratedText(std::size_t n) {
    static const char* const words[] = {"#include", "<stdint.h>", "typedef", "struct", "int", "unsigned", "long",
                                        "const", "char", "*", "return", "if", "(", ")", "{", "}", ";", "/*", "*/",
                                        "extern", "void", "size_t", "__attribute__", "define", "0x10"};
    std::mt19937 gen(1);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[gen() % (sizeof words / sizeof words[0])];
        b.insert(b.end(), w, w + std::strlen(w));
        b.push_back(gen() % 7 == 0 ? '\n' : ' ');
    }
    b.resize(n);
    return b;
}

inline Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    Bytes b(n);
    for (auto& c : b) c = static_cast<std::uint8_t>(gen());
    return b;
}

// 64 KiB pieces of text, random bytes, one repeated byte and a short
// repeating pattern, in turn.
inline Bytes Mixed(const Bytes& text, std::size_t n) {
    Bytes random = RandomBytes(n, 7);
    Bytes b;
    std::size_t piece = 64 * 1024;
    for (std::size_t i = 0; b.size() < n; ++i) {
        std::size_t at = b.size();
        switch (i % 4) {
            case 0: b.insert(b.end(), text.begin() + static_cast<long>(at % (text.size() - piece)),
                             text.begin() + static_cast<long>(at % (text.size() - piece) + piece)); break;
            case 1: b.insert(b.end(), random.begin() + static_cast<long>(at), random.begin() + static_cast<long>(at + piece)); break;
            case 2: b.insert(b.end(), piece, static_cast<std::uint8_t>('=')); break;
            default:
                for (std::size_t k = 0; k < piece; ++k) b.push_back(static_cast<std::uint8_t>("\x01\x02\x03\xFE\xFF"[k % 5]));
        }
    }
    b.resize(n);
    return b;
}

struct Input {
    const char* name;
    Bytes data;
};

// The four inputs, text first, from the 8 MiB of text.
inline std::vector<Input> MakeInputs(Bytes text) {
    std::vector<Input> inputs;
    Bytes mixed = Mixed(text, OtherSize);
    inputs.push_back({"text", std::move(text)});
    inputs.push_back({"random", RandomBytes(OtherSize, 12345)});
    inputs.push_back({"same", Bytes(OtherSize, 0x41)});
    inputs.push_back({"mixed", std::move(mixed)});
    return inputs;
}

// ---- Over memory ----

inline Bytes OursPack(const Bytes& in) { return LZHPackBuffer(in.data(), in.size()); }

inline Bytes OursUnpack(const Bytes& stream, std::size_t size) {
    Bytes out;
    if (LZHUnpackBuffer(stream.data(), stream.size(), size, out) != LZHDone) out.clear();
    return out;
}

inline Bytes PlainPack(const Bytes& in) {
    Bytes out(in.size() + in.size() / 4 + 64);
    plain::MemoryIO io{in.data(), in.size(), 0, out.data(), 0};
    plain::Encode(io);
    out.resize(io.outPos);
    return out;
}

inline Bytes PlainUnpack(const Bytes& stream, std::size_t size) {
    Bytes out(size + 64);  // a last match is copied whole
    plain::MemoryIO io{stream.data(), stream.size(), 0, out.data(), 0};
    plain::Decode(io, static_cast<long>(size));
    out.resize(size);
    return out;
}

// ---- Through files, in the current folder ----

inline Bytes ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& name, const Bytes& b) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The source is data.bin in the current folder; ours writes data.biZ and
// unpacks it into ours/, the plain one writes plain.biZ (the same header)
// and unpacks it into plain/data.bin.
inline void OursPackFile() {
    bench::QuietStdout quiet;
    PackFile("data.bin", "");
}

inline void OursUnpackFile() { UnpackFile("data.biZ", "ours"); }

inline void PlainPackFile() {
    std::FILE* in = std::fopen("data.bin", "rb");
    std::FILE* out = std::fopen("plain.biZ", "wb");
    if (!in || !out) std::abort();
    std::fseek(in, 0, SEEK_END);
    long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    unsigned char header[260] = {};
    header[0] = 8;
    std::memcpy(header + 1, "data.bin", 8);
    for (int i = 0; i < 4; ++i) header[256 + i] = static_cast<unsigned char>(static_cast<unsigned long>(size) >> (8 * i));
    std::fwrite(header, 1, sizeof header, out);
    plain::StdioIO io{in, out};
    plain::Encode(io);
    std::fclose(in);
    if (std::fclose(out) != 0) std::abort();
}

inline void PlainUnpackFile() {
    std::FILE* in = std::fopen("plain.biZ", "rb");
    std::FILE* out = std::fopen("plain/data.bin", "wb");
    if (!in || !out) std::abort();
    unsigned char header[260];
    if (std::fread(header, 1, sizeof header, in) != sizeof header) std::abort();
    long size = static_cast<long>(static_cast<std::int32_t>(header[256] | header[257] << 8 | header[258] << 16 |
                                                            static_cast<std::uint32_t>(header[259]) << 24));
    plain::StdioIO io{in, out};
    plain::Decode(io, size);
    std::fclose(in);
    if (std::fclose(out) != 0) std::abort();
}

// ---- Timing ----

inline double Seconds(const std::function<void()>& run) {
    auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs both sides in turn, the order swapped every time.
inline void Compare(const char* input, const char* what, std::size_t bytes, int runs,
                    const std::function<void()>& plainRun, const std::function<void()>& oursRun) {
    std::vector<double> tp, to, ratio;
    for (int i = 0; i < runs; ++i) {
        double p, o;
        if (i % 2 == 0) {
            p = Seconds(plainRun);
            o = Seconds(oursRun);
        } else {
            o = Seconds(oursRun);
            p = Seconds(plainRun);
        }
        tp.push_back(p);
        to.push_back(o);
        ratio.push_back(p / o);
    }
    double mb = static_cast<double>(bytes) / MiB;
    std::printf("%-8s %-14s plain %7.1f MiB/s  ours %7.1f MiB/s  plain/ours %5.2f  (%.2f .. %.2f)\n", input, what,
                mb / Median(tp), mb / Median(to), Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    std::fflush(stdout);
}

inline void Fail(const char* input, const char* what) {
    std::fprintf(stderr, "%s: %s\n", input, what);
    std::exit(1);
}

// The whole comparison, in the empty folder work (made if missing, left
// with the last input's files in it): every input, or only the one named
// only when that is not null. Ends the program on a failed check.
inline void Run(const std::vector<Input>& inputs, int runs, const char* only, const std::filesystem::path& work) {
    namespace fs = std::filesystem;
    PackedFileFatal = [](int code, const std::string& op, const std::string& name) {
        std::fprintf(stderr, "error %d: %s %s\n", code, op.c_str(), name.c_str());
        std::exit(1);
    };
    fs::create_directories(work / "ours");
    fs::create_directories(work / "plain");
    fs::path back = fs::current_path();
    fs::current_path(work);
    std::printf("runs: %d; ratio plain/ours of the times, median (range)\n", runs);
    for (const Input& in : inputs) {
        if (only != nullptr && std::strcmp(only, in.name) != 0) continue;
        const Bytes& data = in.data;
        // Streams and round trips first.
        Bytes stream = OursPack(data);
        if (PlainPack(data) != stream) Fail(in.name, "the streams differ in memory");
        if (OursUnpack(stream, data.size()) != data || PlainUnpack(stream, data.size()) != data)
            Fail(in.name, "a round trip in memory changed the data");
        WriteAll("data.bin", data);
        OursPackFile();
        PlainPackFile();
        if (ReadAll("data.biZ") != ReadAll("plain.biZ")) Fail(in.name, "the packed files differ");
        OursUnpackFile();
        PlainUnpackFile();
        if (ReadAll("ours/data.bin") != data || ReadAll("plain/data.bin") != data)
            Fail(in.name, "a round trip through files changed the data");
        std::printf("%-8s %lu bytes, packed to %lu (%.3f)\n", in.name, static_cast<unsigned long>(data.size()),
                    static_cast<unsigned long>(stream.size()),
                    static_cast<double>(stream.size()) / static_cast<double>(data.size()));

        Compare(in.name, "pack memory", data.size(), runs, [&] { PlainPack(data); }, [&] { OursPack(data); });
        Compare(in.name, "unpack memory", data.size(), runs, [&] { PlainUnpack(stream, data.size()); },
                [&] { OursUnpack(stream, data.size()); });
        Compare(in.name, "pack files", data.size(), runs, PlainPackFile, OursPackFile);
        Compare(in.name, "unpack files", data.size(), runs, PlainUnpackFile, OursUnpackFile);
    }
    fs::current_path(back);
}

}  // namespace lzh_compare
