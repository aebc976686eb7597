// The copy page against the bare unpacker: one packed file of 8 MiB of
// text installed by CopyFilesPage on the sim device (status line, bar,
// slide show, a poll at every 4096-byte refill, the result box), and the
// same file through UnpackFile alone, with no poll. Throughput is in bytes
// of installed data a second; the page should keep at least 0.8 of the
// bare speed.
#include "bench/bench_support.h"
#include "tests/support/install_media.h"
#include "tests/support/setup_run.h"

#include "gui/desktop_shell.h"
#include "installer/installer_state.h"
#include "codec/packed_file.h"
#include "installer/pages/pages.h"
#include "installer/startup.h"
#include "installer/toolkit_hooks.h"
#include "platform/run_observer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t DataSize = 8 << 20;

// Text as it comes: the system's C headers, concatenated and cut to size
// (repeated when there are too few).
std::string HeaderText() { return bench::HeaderText(DataSize, media::SampleText(DataSize, 7)); }

fs::path* Scratch = nullptr;  // removed at exit

struct World {
    fs::path media;
    fs::path dest;
};

const World& Media() {
    static const World w = [] {
        World m;
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        fs::path root = fs::path(dir) / ("mavo-bench-copy-" + std::to_string(getpid()));
        Scratch = new fs::path(root);
        fs::remove_all(root);
        m.media = root / "media";
        m.dest = root / "dest";
        fs::create_directories(m.media);
        fs::create_directories(m.dest);
        media::WriteInstallerFiles(m.media);
        media::Write(m.media / "big.daZ", media::Packed("big.dat", HeaderText()));
        media::Write(m.media / "setup.inf", media::InstallList({"big.daZ"}));
        fs::current_path(m.media);
        std::atexit([] { fs::remove_all(*Scratch); });
        return m;
    }();
    return w;
}

void BM_UnpackFileAlone(benchmark::State& state) {
    const World& w = Media();
    PackedStopProc saved = PackedFileStop;
    PackedFileStop = nullptr;
    for (auto _ : state) UnpackFile("big.daZ", w.dest.string());
    PackedFileStop = saved;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}
BENCHMARK(BM_UnpackFileAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFilesPage(benchmark::State& state) {
    const World& w = Media();
    setuprun::ResetEngineState();
    InitializeUnits();
    // The driver's hooks, so that every refill polls as in a run.
    ConnectPackedFiles();
    InitDesktop();
    // The result box is answered by Enter as soon as it opens.
    Observer.boxShown = [](const std::string&, const std::string&) {
        std::string error;
        sim::LoadScript("wait 20\nkeydown Enter\nwait 40\nkeyup Enter\n", error);
    };
    DestDir = w.dest.string();
    for (auto _ : state) CopyFilesPage();
    ShutdownDesktop();
    Observer = RunObserver{};
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}
BENCHMARK(BM_CopyFilesPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
