// Throughput of the LZH codec, in bytes of uncompressed data a second, on
// text (the system's C headers, concatenated and cut to 8 MB) and on
// random bytes; the ratio counter is packed size / original size.
// Codec_* run the codec over memory; File_* go through the packed-file
// readers and writers on disk, as the installer does.
#include "bench/bench_support.h"
#include "codec/lzh.h"
#include "installer/installer_state.h"
#include "codec/packed_file.h"
#include "platform/files.h"

#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// RandomData writes eight bytes a step without a bounds check, so this has to stay a multiple of
// 8.
constexpr std::size_t DataSize = 8 << 20;

// Built on the first call and shared by the text cases after that. The cases fetch it as an
// argument, before their timed loops, so reading the headers is not measured.
const Bytes& TextData() {
    // Too few headers on this machine: repeat what there is.
    static const Bytes data = bench::HeaderText(DataSize, "int main(void) { return 0; }\n");
    return data;
}

const Bytes& RandomData() {
    static const Bytes data = [] {
        std::mt19937_64 gen(12345);
        Bytes b(DataSize, '\0');
        for (std::size_t i = 0; i < DataSize; i += 8) {
            std::uint64_t v = gen();
            // Lowest byte first, taken by shifts, so the fixed seed gives the same bytes whatever
            // the machine's byte order.
            for (int k = 0; k < 8; ++k) b[i + k] = static_cast<char>(v >> (8 * k));
        }
        return b;
    }();
    return data;
}

// The pointer is borrowed from the string and is good only while that string lives unchanged.
const std::uint8_t* Data(const Bytes& b) { return reinterpret_cast<const std::uint8_t*>(b.data()); }

std::vector<std::uint8_t> Pack(const Bytes& in) { return LZHPackBuffer(Data(in), in.size()); }

// The unpacked size is passed separately from the stream, so callers must keep the original's size
// at hand.
void Unpack(const std::vector<std::uint8_t>& stream, std::size_t size, std::vector<std::uint8_t>& out) {
    LZHUnpackBuffer(stream.data(), stream.size(), size, out);
}

void CodecPack(benchmark::State& state, const Bytes& data) {
    std::size_t packed = 0;
    for (auto _ : state) {
        // The result is a new vector in each iteration, so its allocation is part of the measured
        // time.
        std::vector<std::uint8_t> out = Pack(data);
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    // 8 MiB packed to 4 MiB gives 0.5; a value above 1 means that the data grew.
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(data.size());
}

void CodecUnpack(benchmark::State& state, const Bytes& data) {
    // Packed once, ahead of the loop, so that only unpacking is timed; out also lives outside it
    // and is handed to every iteration.
    std::vector<std::uint8_t> stream = Pack(data);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        Unpack(stream, data.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    // Compared after the loop to keep the check out of the timing, so it sees the last iteration's
    // output. A mismatch marks the case as failed in the report.
    if (Bytes(out.begin(), out.end()) != data) state.SkipWithError("the round trip changed the data");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(data.size());
}

void BM_Codec_Pack_Text(benchmark::State& s) { CodecPack(s, TextData()); }
void BM_Codec_Pack_Random(benchmark::State& s) { CodecPack(s, RandomData()); }
void BM_Codec_Unpack_Text(benchmark::State& s) { CodecUnpack(s, TextData()); }
void BM_Codec_Unpack_Random(benchmark::State& s) { CodecUnpack(s, RandomData()); }

// Through the files: PackFile of a source on disk, UnpackFile of the result.
// PackFile's lines go to /dev/null meanwhile, not into the report.
using bench::QuietStdout;

// The name depends only on the process, so all File_ cases use the same folder one after another;
// each removes it at its end and the next makes it again.
std::string WorkFolder() {
    fs::path p = fs::temp_directory_path() / ("mavo-bench-lzh-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p.string();
}

void FileUnpack(benchmark::State& state, const Bytes& data) {
    std::string work = WorkFolder();
    std::string source = work + "/data.bin";
    // The unnamed stream is closed at the end of this statement, so the whole source is on disk
    // before PackFile reads it.
    std::ofstream(source, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // timed loop, which uses full paths.
    fs::path back = fs::current_path();
    fs::current_path(work);  // packed under its plain name
    {
        // The inner block ends the redirection as soon as packing is done.
        QuietStdout quiet;
        PackFile("data.bin", "");
    }
    fs::current_path(back);
    // PackFile names its result by putting Z in place of the extension's last letter: data.bin
    // becomes data.biZ.
    std::string packed = work + "/data.biZ";
    fs::create_directories(work + "/out");
    // Every iteration unpacks to the same name in out, so from the second on an existing file is
    // replaced.
    for (auto _ : state) UnpackFile(packed, work + "/out");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    // Has to be read before the folder is removed. The file also holds a 260-byte header, so the
    // ratio is a hair above that of the matching Codec_ case, about 0.00003 at this size.
    state.counters["ratio"] = static_cast<double>(fs::file_size(packed)) / static_cast<double>(data.size());
    fs::remove_all(work);
}

void FilePack(benchmark::State& state, const Bytes& data) {
    std::string work = WorkFolder();
    std::string source = work + "/data.bin";
    std::ofstream(source, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    fs::path back = fs::current_path();
    fs::current_path(work);
    {
        QuietStdout quiet;
        // Here the loop itself runs under the redirection and in the work folder, since PackFile
        // is what is timed. Each iteration writes data.biZ again, and the ratio below comes from
        // the last one.
        for (auto _ : state) PackFile("data.bin", "");
    }
    fs::current_path(back);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(fs::file_size(work + "/data.biZ")) / static_cast<double>(data.size());
    fs::remove_all(work);
}

void BM_File_Unpack_Text(benchmark::State& s) { FileUnpack(s, TextData()); }
void BM_File_Unpack_Random(benchmark::State& s) { FileUnpack(s, RandomData()); }
void BM_File_Pack_Text(benchmark::State& s) { FilePack(s, TextData()); }

}  // namespace

// Cases run in the order registered here, so the first text case and the first random case that
// run also build their data, before their timing starts.
BENCHMARK(BM_Codec_Pack_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Codec_Pack_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Codec_Unpack_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Codec_Unpack_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Unpack_Text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Unpack_Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Pack_Text)->Unit(benchmark::kMillisecond);

MAVO_BENCHMARK_MAIN()
