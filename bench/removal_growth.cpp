// How a silent removal's time grows with the record: records of 10,000
// and 100,000 small files (in folders of 500) removed by RunUninstall
// ("/S") on the sim device, in this process. A cost that grows with the
// record gives 100,000 in about 10 times the time of 10,000. Prints each
// time and the ratio.
//
//   bench_removal_growth [runs]
#include "codec/checksum_list.h"
#include "installer/install_log.h"
#include "installer/install_record.h"
#include "installer/run_state.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/registry.h"
#include "platform/standin/shell_standin.h"
#include "platform/standin/sim_device.h"
#include "platform/standin/win32_standin.h"
#include "tests/support/install_media.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

double RemovalSeconds(const fs::path& drive, int n) {
    fs::remove_all(drive);
    const fs::path own = drive / "Users/An/AppData/Local/MAVO";
    fs::create_directories(own);
    sim::Reset();
    StandInResetShellFolders();
    ResetForRun();
    StandInSetDriveFolder('C', drive.string().c_str());
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    InstallRecord r;
    r.product = "MAVO";
    r.folders = {"C:\\mavo"};
    const std::string bytes = "x";
    const std::uint32_t crc = Crc32Update(0, bytes.data(), bytes.size());
    for (int i = 0; i < n; ++i) {
        const std::string folder = "d" + std::to_string(i / 500), name = "f" + std::to_string(i) + ".dat";
        if (i % 500 == 0) fs::create_directories(drive / "mavo" / folder);
        media::Write(drive / "mavo" / folder / name, bytes);
        RecordedFile f;
        f.path = "C:\\mavo\\" + folder + "\\" + name;
        f.size = 1;
        f.crc = crc;
        r.files.push_back(f);
    }
    r.entry = UninstallKey();
    RegistrySetString(r.entry, "DisplayName", "MAVO");
    media::Write(own / "install.rec", FormatInstallRecord(r));
    auto start = std::chrono::steady_clock::now();
    int code = RunUninstall("/S");
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0 || fs::exists(drive / "mavo")) {
        std::fprintf(stderr, "bench_removal_growth: the removal ended with %d\n", code);
        std::exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const fs::path drive = fs::path(dir) / ("mavo-bench-removal-" + std::to_string(getpid()));
    const int sizes[] = {10000, 100000};
    double best[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        for (int r = 0; r < runs; ++r) {
            double s = RemovalSeconds(drive, sizes[k]);
            best[k] = r == 0 ? s : std::min(best[k], s);
        }
        std::printf("%7d files: %.2f s (best of %d)\n", sizes[k], best[k], runs);
        std::fflush(stdout);
    }
    std::printf("100000 / 10000: %.2f (linear 10)\n", best[1] / best[0]);
    fs::remove_all(drive);
    return 0;
}
