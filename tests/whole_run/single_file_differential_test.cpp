// mavo-media verify against the installer on single files: media changed
// as the folder differential changes them, then made into one program;
// and single files changed themselves (a byte anywhere in the media part,
// a cut, another's media appended or put in their place). Verify's check
// of the single file (its media mounted from it, the payload, the program)
// passes exactly when a whole install from the single file alone in a
// folder ends in the success box with every payload file whole.
#include "platform/media_archive.h"
#include "platform/program_file.h"
#include "platform/standin/win32_standin.h"
#include "tests/support/media_mutations.h"
#include "tests/support/sim_world.h"
#include "tools/mavo-media/single_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace fs = std::filesystem;
using mutations::Mutation;

// Setup.exe and the media of a folder, as one program.
std::string SingleOf(const fs::path& media) {
    std::vector<std::string> packed, own;
    for (const mutations::PayloadFile& p : mutations::Payload()) packed.push_back(p.packed);
    std::vector<std::string> lists = {"setup.inf", ChecksumListName, "Setup.exe"};
    for (const auto& e : fs::directory_iterator(media)) {
        const std::string name = e.path().filename().string();
        if (std::find(packed.begin(), packed.end(), name) == packed.end() &&
            std::find(lists.begin(), lists.end(), name) == lists.end())
            own.push_back(name);
    }
    const fs::path out = media.parent_path() / "single.exe";
    fs::remove(out);
    std::string seal, why;
    // The seal as the program has it: a change of it goes in with it.
    PeImage image;
    const std::string exe = media::Read(media / "Setup.exe");
    if (ReadPeImage(exe, image, why))
        if (const PeResource* r = FindPeResource(image, PeTypeRcData, SealResource)) seal = r->data;
    std::int64_t bytes = 0;
    if (!mm::WriteSingleFile(exe, seal, media.string(), mm::SingleFileMembers(packed, own), packed.size(), out.string(), bytes,
                             why))
        return std::string();
    return media::Read(out);
}

class SingleDifferential : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshFolder(std::string("single-differential-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        pristine = fs::path(root) / "pristine";
        mutations::MakeMedia(pristine, ChecksumListVersion, true);
        one = SingleOf(pristine);
        ASSERT_FALSE(one.empty());
        fs::path other = fs::path(root) / "other";
        mutations::MakeMedia(other, ChecksumListVersion, true);
        media::Write(other / "main.exZ", media::Packed("main.exe", "another product's program"));
        ChecksumList sums;
        // Another product's media: its list, sealed into its own program.
        for (const mutations::PayloadFile& p : mutations::Payload()) {
            const std::string bytes = p.packed == "main.exZ" ? std::string("another product's program") : p.bytes;
            sums.entries.push_back({p.packed, p.stored, static_cast<std::int32_t>(bytes.size()), 0, Sha256Hex(bytes.data(), bytes.size())});
        }
        media::Write(other / ChecksumListName, FormatChecksumList(sums));
        SetupEdits edits;
        ResetProduct();
        edits.product = &Product;
        edits.seal = FormatSeal(FormatChecksumList(sums));
        std::string exe, why;
        ASSERT_TRUE(EditSetupBytes(tiny::TinyProgram(), edits, exe, why)) << why;
        media::Write(other / "Setup.exe", exe);
        otherOne = SingleOf(other);
        ASSERT_FALSE(otherOne.empty());
        programEnd = ProgramEnd(one);
    }

    static std::size_t ProgramEnd(const std::string& b) {
        auto u = [&](std::size_t at, int n) {
            std::size_t v = 0;
            for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
            return v;
        };
        const std::size_t pe = u(0x3C, 4), table = pe + 24 + u(pe + 20, 2);
        std::size_t end = 0;
        for (std::size_t i = 0; i < u(pe + 6, 2); ++i) end = std::max(end, u(table + 40 * i + 20, 4) + u(table + 40 * i + 16, 4));
        return end;
    }

    // Verify's verdict on a single file, as `mavo-media verify OUT.exe`
    // reaches it: the media mounted from it, the payload, the program.
    bool VerifyPasses(const fs::path& file, std::string& lines) {
        std::string why;
        // mavo-media maps no drive: a host path must not be taken for one
        // below the C: an earlier run in this process left mapped.
        StandInResetDriveFolders();
        const bool mounted = MountMediaOf(file.string(), why);
        bool pass = false;
        if (!mounted || !MediaMounted()) {
            lines = "BAD " + file.filename().string() + ": " + why + "\n";
        } else {
            SetStandInProgram(file.string(), "");
            mm::MediaVerdict v = mm::CheckMediaPayload(file.parent_path().string(), 0);
            for (const mm::CheckLine& l : mm::CheckSetupProgram(media::Read(file).substr(0, MountedMedia().programBytes))) {
                v.lines.push_back(l);
                v.bad += l.kind == "BAD";
            }
            for (const mm::CheckLine& l : v.lines) lines += l.kind + " " + l.name + ": " + l.text + "\n";
            pass = v.bad == 0;
        }
        ResetMediaArchive();
        ResetProgramFile();
        return pass;
    }

    void Judge(const std::string& what, const std::string& single) {
        SCOPED_TRACE(what);
        fs::path dir = fs::path(root) / "download";
        fs::remove_all(dir);
        fs::create_directories(dir);
        media::Write(dir / "Setup.exe", single);
        std::string lines, events;
        bool verified = VerifyPasses(dir / "Setup.exe", lines);
        bool whole = mutations::InstallsWhole(dir, fs::path(root) / "C", events);
        EXPECT_EQ(verified, whole) << "verify:\n" << lines << "install:\n" << events;
        ++(whole ? wholeRuns : brokenRuns);
    }

    std::string root, one, otherOne;
    fs::path pristine;
    std::size_t programEnd = 0;
    int wholeRuns = 0, brokenRuns = 0;
};

// The folder differential's changes, drawn at random the same every run,
// made into a single file (FIFOs and folders cannot go inside one).
TEST_F(SingleDifferential, ChangedMediaMadeIntoOneAgree) {
    Judge("pristine", one);
    std::mt19937 rng(2027);
    for (int i = 0; i < 60; ++i) {
        Mutation m{static_cast<int>(rng() % mutations::AllKindCount), static_cast<unsigned>(rng()),
                   static_cast<std::uint32_t>(rng()), static_cast<std::uint8_t>(rng())};
        if (m.kind == mutations::Fifo || m.kind == mutations::Folder) continue;
        fs::path dir = fs::path(root) / "media";
        fs::remove_all(dir);
        fs::copy(pristine, dir);
        mutations::Apply(dir, m);
        const std::string single = SingleOf(dir);
        if (single.empty()) continue;  // a Setup.exe that takes no media: mavo-media refuses it
        Judge(mutations::Describe(m), single);
    }
    EXPECT_GT(wholeRuns, 0);
    EXPECT_GT(brokenRuns, 0);
}

// The single file itself changed: a byte anywhere in the media part, cut
// anywhere, another's media appended or in their place.
TEST_F(SingleDifferential, ChangedSingleFilesAgree) {
    std::mt19937 rng(31);
    const std::size_t media = one.size() - programEnd;
    for (int i = 0; i < 50; ++i) {
        std::string b = one;
        const std::size_t at = programEnd + rng() % media;
        b[at] = static_cast<char>(b[at] ^ (1 + rng() % 255));
        Judge("byte " + std::to_string(at), b);
    }
    for (std::size_t cut : {std::size_t{1}, std::size_t{64}, std::size_t{65}, media / 2, media})
        Judge("cut " + std::to_string(cut), one.substr(0, one.size() - cut));
    Judge("appended", one + otherOne.substr(ProgramEnd(otherOne)));
    Judge("swapped", one.substr(0, programEnd) + otherOne.substr(ProgramEnd(otherOne)));
    Judge("program of the other", otherOne.substr(0, ProgramEnd(otherOne)) + one.substr(programEnd));
    EXPECT_GT(brokenRuns, 50);
}

}  // namespace
