// How a silent install's time grows with its files: media of 1,000,
// 10,000 and 50,000 small packed files installed by RunSetup (/S) on the
// sim device, in this process, the install record kept as it goes. A cost
// that grows with the files gives 50,000 in about 5 times the time of
// 10,000; the square would give 25 times. Prints each time and the ratio.
//
//   bench_record_growth [runs]
#include "installer/run_state.h"
#include "installer/setup_driver.h"
#include "platform/program_file.h"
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
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path Root() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return fs::path(dir) / ("mavo-bench-growth-" + std::to_string(getpid()));
}

// Media of n files of 64 bytes in folders of 500.
void MakeMedia(const fs::path& media, int n) {
    fs::create_directories(media);
    media::WriteInstallerFiles(media);
    std::vector<std::string> entries;
    for (int i = 0; i < n; ++i) {
        std::string folder = "d" + std::to_string(i / 500);
        std::string name = folder + "\\f" + std::to_string(i) + ".dat";
        fs::create_directories(media / folder);
        std::string packed = folder + "\\f" + std::to_string(i) + ".daZ";
        media::Write(media / folder / ("f" + std::to_string(i) + ".daZ"),
                     media::Packed(name, media::SampleText(64, static_cast<unsigned>(i))));
        entries.push_back(packed);
    }
    std::sort(entries.begin(), entries.end());
    media::Write(media / "setup.inf", media::InstallList(entries));
}

double InstallSeconds(const fs::path& media, const fs::path& drive) {
    fs::remove_all(drive);
    fs::create_directories(drive / "Users/An/AppData/Local");
    sim::Reset();
    StandInResetShellFolders();
    ResetForRun();
    StandInSetDriveFolder('C', drive.string().c_str());
    sim::SetEnvironment("USERPROFILE", "C:\\Users\\An");
    SetStandInProgram("Setup.exe", "/S /NOSHORTCUT");
    fs::current_path(media);
    auto start = std::chrono::steady_clock::now();
    int code = RunSetup();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) {
        std::fprintf(stderr, "bench_record_growth: the install ended with %d\n", code);
        std::exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path root = Root();
    fs::remove_all(root);
    const int sizes[] = {1000, 10000, 50000};
    double best[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const fs::path media = root / ("media-" + std::to_string(sizes[k]));
        MakeMedia(media, sizes[k]);
        for (int r = 0; r < runs; ++r) {
            double s = InstallSeconds(media, root / "C");
            best[k] = r == 0 ? s : std::min(best[k], s);
        }
        std::printf("%6d files: %.2f s (best of %d)\n", sizes[k], best[k], runs);
        std::fflush(stdout);
    }
    std::printf("50000 / 10000: %.2f (linear 5, the square 25)\n", best[2] / best[1]);
    fs::current_path("/");
    fs::remove_all(root);
    return 0;
}
