// Our LZH codec against a plain implementation of the same algorithm
// (tests/support/plain_lzh.h), in one process, on the same inputs, built
// with the same flags: through files as mavo-pack does (PackFile,
// UnpackFile) against getc/putc on the same files, and over memory
// (lzh_compare.h). Runs alternate between the two, and their order
// alternates too. Prints for each case the median time of each side and
// the ratio plain / ours (above 1: ours is faster), its median and its
// range over the runs. Streams are checked to be byte-identical and round
// trips to give the input back.
// bench_lzh_plain_wine runs the same comparison in the Windows build.
//
// bench_lzh_plain [runs [input]]   (5 runs, all inputs by default)
#include "installer/run_state.h"
#include "platform/standin/sim_device.h"
#include "bench/lzh_compare.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using lzh_compare::Bytes;

// A tar of /usr/include, made now and cut to n bytes.
Bytes HeaderTar(std::size_t n) {
    Bytes b;
    if (fs::is_directory("/usr/include")) {
        if (std::FILE* p = ::popen("tar -cf - -C / usr/include 2>/dev/null", "r")) {
            b.resize(n);
            std::size_t got = 0;
            while (got < n) {
                std::size_t k = std::fread(b.data() + got, 1, n - got, p);
                if (k == 0) break;
                got += k;
            }
            b.resize(got);
            // Drain the rest so that tar ends quietly.
            char sink[65536];
            while (std::fread(sink, 1, sizeof sink, p) != 0) {
            }
            ::pclose(p);
        }
    }
    if (b.size() < n) {
        std::fprintf(stderr, "no tar of /usr/include here: generated text instead\n");
        return lzh_compare::GeneratedText(n);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    sim::Reset();
    ResetForRun();
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) runs = 1;
    std::vector<lzh_compare::Input> inputs = lzh_compare::MakeInputs(HeaderTar(lzh_compare::TextSize));
    fs::path work = fs::temp_directory_path() / ("mavo-bench-lzh-plain-" + std::to_string(::getpid()));
    lzh_compare::Run(inputs, runs, argc > 2 ? argv[2] : nullptr, work);
    fs::remove_all(work);
    return 0;
}
