// mavo-media packing 16 payload files of 4 MiB: one process after another
// (--jobs 1) against one process a core, in one run. The counters give
// both wall times, the speed-up and the speed-up asked for on this many
// cores (4 from 8 cores on, 0.6 x cores below).
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string MediaTool() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "mavo-media";
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/')) + "/../tools/mavo-media/mavo-media";
}

int Cores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Lesson-like data: words and numbers with some noise, so that the codec
// finds matches and literals as in real payloads.
std::string MakePayload() {
    std::string dir = "/tmp/mavo-bench-media-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0777);
    ::mkdir((dir + "/payload").c_str(), 0777);
    const char* words[] = {"bai ", "hoc ", "tu ", "vung ", "MAVO ", "lesson ", "\r\n", "12 ", "ngu phap "};
    for (int f = 0; f < 16; ++f) {
        std::mt19937 rng(static_cast<unsigned>(f + 1));
        std::string s;
        s.reserve(4 << 20);
        while (s.size() < (4u << 20)) {
            s += words[rng() % 9];
            if (rng() % 5 == 0) s += static_cast<char>(rng() & 0xFF);
        }
        s.resize(4 << 20);
        std::string name = dir + "/payload/lesson" + std::to_string(f) + ".dat";
        std::FILE* out = std::fopen(name.c_str(), "wb");
        if (out == nullptr) return "";
        std::fwrite(s.data(), 1, s.size(), out);
        std::fclose(out);
    }
    return dir;
}

double TimeRun(const std::string& dir, int jobs) {
    std::string cmd = MediaTool() + " --jobs " + std::to_string(jobs) + " --payload " + dir + "/payload --out " + dir +
                      "/media-" + std::to_string(jobs) + " >/dev/null 2>&1";
    auto start = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? s : -1;
}

void BM_MediaSixteenFilesOf4MiB(benchmark::State& state) {
    std::string dir = MakePayload();
    if (dir.empty()) {
        state.SkipWithError("cannot write the payload");
        return;
    }
    int cores = Cores();
    for (auto _ : state) {
        double one = TimeRun(dir, 1);
        double all = TimeRun(dir, cores);
        if (one < 0 || all < 0) {
            state.SkipWithError("mavo-media failed");
            break;
        }
        state.SetIterationTime(one + all);
        state.counters["cores"] = cores;
        state.counters["one_after_another_s"] = one;
        state.counters["parallel_s"] = all;
        state.counters["speedup"] = one / all;
        state.counters["speedup_needed"] = cores >= 8 ? 4.0 : 0.6 * cores;
    }
    std::system(("rm -rf " + dir).c_str());
}
BENCHMARK(BM_MediaSixteenFilesOf4MiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

MAVO_BENCHMARK_MAIN()
