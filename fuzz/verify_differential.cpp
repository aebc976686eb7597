// mavo-media verify against a whole install: each input is up to four
// changes of the media (7 bytes each: kind, file, position, value), given
// both to verify's check of the payload and to a whole install in this
// process, on media with a sealed Setup.exe when the input's length is
// odd (its changes then reach Setup.exe's resources too), without one
// otherwise. They must agree: verify passes exactly when the install ends in
// the success box with every payload file whole.
#include "tests/support/media_mutations.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path Root;

void Setup() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    Root = fs::path(dir) / ("mavo-fuzz-verify-" + std::to_string(getpid()));
    fs::remove_all(Root);
    mutations::MakeMedia(Root / "pristine");
    mutations::MakeMedia(Root / "sealed", ChecksumListVersion, true);
    std::atexit([] { fs::remove_all(Root); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    fs::path dir = Root / "media";
    fs::remove_all(dir);
    fs::copy(Root / (size % 2 == 1 ? "sealed" : "pristine"), dir);
    std::string what;
    for (std::size_t at = 0; at + 7 <= size && at < 28; at += 7) {
        mutations::Mutation m;
        m.kind = data[at];
        m.file = data[at + 1];
        m.at = static_cast<std::uint32_t>(data[at + 2]) | static_cast<std::uint32_t>(data[at + 3]) << 8 |
               static_cast<std::uint32_t>(data[at + 4]) << 16 | static_cast<std::uint32_t>(data[at + 5]) << 24;
        m.value = data[at + 6];
        mutations::Apply(dir, m);
        what += mutations::Describe(m) + "\n";
    }
    std::string lines, events;
    bool verified = mutations::VerifyPasses(dir, lines);
    bool whole = mutations::InstallsWhole(dir, Root / "C", events);
    if (verified != whole) {
        std::fprintf(stderr, "verify and the install disagree (verify %s, install %s) after:\n%s\nverify:\n%s\ninstall:\n%s",
                     verified ? "passes" : "fails", whole ? "whole" : "not whole", what.c_str(), lines.c_str(),
                     events.c_str());
        std::abort();
    }
    return 0;
}
