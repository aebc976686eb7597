// mavo-media verify against the installer itself: media changed a byte or
// a cut at a time (setup.inf, the packed files' name and size fields and
// streams, the checksum list, Setup.exe's resources), each given to verify's check and to a whole
// install in this process. Verify says all is well exactly when the
// install ends in the success box with every payload file whole.
#include "tests/support/media_mutations.h"
#include "tests/support/sim_world.h"

#include <gtest/gtest.h>

#include <random>

namespace {

namespace fs = std::filesystem;
using mutations::Mutation;

class VerifyDifferential : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshFolder(std::string("verify-differential-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        pristine = fs::path(root) / "pristine";
        mutations::MakeMedia(pristine);
    }

    void Judge(const Mutation& m) {
        SCOPED_TRACE(mutations::Describe(m));
        fs::path dir = fs::path(root) / "media";
        fs::remove_all(dir);
        fs::copy(pristine, dir);
        mutations::Apply(dir, m);
        std::string lines, events;
        bool verified = mutations::VerifyPasses(dir, lines);
        bool whole = mutations::InstallsWhole(dir, fs::path(root) / "C", events);
        EXPECT_EQ(verified, whole) << "verify:\n" << lines << "install:\n" << events;
        ++(whole ? wholeRuns : brokenRuns);
    }

    std::string root;
    fs::path pristine;
    int wholeRuns = 0, brokenRuns = 0;
};

TEST_F(VerifyDifferential, UnchangedMediaPassBoth) {
    Judge({mutations::InfByte, 0, 0, 'M'});  // the byte it already has
    EXPECT_EQ(wholeRuns, 1);
}

// Changes chosen for what they touch: a header line of setup.inf (which the
// installer does not read, unless a line end is put into it), an entry's
// case, the name field's length, a NUL after the name, its unused bytes,
// the size field, the first and last stream bytes, the list.
TEST_F(VerifyDifferential, ChosenChangesAgree) {
    const Mutation cases[] = {
        {mutations::InfByte, 0, 3, 'x'},       {mutations::InfByte, 0, 4, '\r'},     {mutations::InfByte, 0, 40, '\n'},
        {mutations::InfByte, 0, 66, 'D'},      {mutations::InfByte, 0, 66, 'X'},     {mutations::InfDrop, 0, 70, 0},
        {mutations::InfInsert, 0, 66, ' '},    {mutations::InfByte, 0, 97, 'E'},     {mutations::NameByte, 0, 0, 9},
        {mutations::NameByte, 1, 0, 255},      {mutations::NameByte, 0, 9, 0},       {mutations::NameByte, 0, 200, 'q'},
        {mutations::NameByte, 2, 1, 'M'},      {mutations::NameByte, 1, 5, '.'},     {mutations::SizeByte, 0, 0, 0},
        {mutations::SizeByte, 1, 3, 0x80},     {mutations::SizeByte, 2, 1, 0},       {mutations::StreamBit, 0, 0, 0},
        {mutations::StreamBit, 1, 0xFFFFFFFF, 7}, {mutations::ListByte, 0, 0, 'm'},  {mutations::ListByte, 0, 30, '0'},
        {mutations::Cut, 0, 259, 0},           {mutations::Cut, 2, 0, 0},            {mutations::Cut, 1, 100000, 0},
        {mutations::Fifo, 1, 0, 0},            {mutations::Folder, 2, 0, 0},
    };
    for (const Mutation& m : cases) Judge(m);
    EXPECT_GT(wholeRuns, 0);
    EXPECT_GT(brokenRuns, 0);
}

// Media of the earlier kind, with a list of version 1 (CRC-32): the
// installer still checks every file by it, and verify agrees.
TEST_F(VerifyDifferential, AListOfVersionOneChecksAsBefore) {
    fs::remove_all(pristine);
    mutations::MakeMedia(pristine, 1);
    const Mutation cases[] = {
        {mutations::InfByte, 0, 0, 'M'},  {mutations::StreamBit, 0, 7, 3}, {mutations::StreamBit, 1, 300, 0},
        {mutations::SizeByte, 2, 0, 1},   {mutations::NameByte, 1, 2, 'A'}, {mutations::ListByte, 0, 25, '1'},
    };
    for (const Mutation& m : cases) Judge(m);
    EXPECT_EQ(wholeRuns, 1);
    std::string lines;
    EXPECT_TRUE(mutations::VerifyPasses(pristine, lines));
    EXPECT_NE(lines.find("ok setup.crc: 3 files, version 1"), std::string::npos) << lines;
    EXPECT_NE(lines.find(", CRC-32 "), std::string::npos) << lines;
}

// Sealed media: Setup.exe changed, which the installer reads its product
// block and seal from (in this process too, from the media's Setup.exe),
// and a few changes of the payload under the seal.
TEST_F(VerifyDifferential, ChangesOfSetupExeAgree) {
    fs::remove_all(pristine);
    mutations::MakeMedia(pristine, ChecksumListVersion, true);
    const Mutation cases[] = {
        {mutations::InfByte, 0, 0, 'M'},         {mutations::SealByte, 0, 0, 1},        {mutations::SealByte, 0, 13, 4},
        {mutations::SealByte, 0, 40, 0x20},      {mutations::SealByte, 0, 200, 8},      {mutations::ProductByte, 0, 0, 1},
        {mutations::ProductByte, 0, 15, 0x40},   {mutations::ProductByte, 0, 77, 2},    {mutations::ProductByte, 0, 400, 0x80},
        {mutations::DirectoryByte, 0, 0, 1},     {mutations::DirectoryByte, 0, 12, 2},  {mutations::DirectoryByte, 0, 14, 1},
        {mutations::DirectoryByte, 0, 20, 0x80}, {mutations::DirectoryByte, 0, 60, 4},  {mutations::DirectoryByte, 0, 101, 0x10},
        {mutations::ExeCut, 0, 0, 0},            {mutations::ExeCut, 0, 0x200, 0},      {mutations::ExeCut, 0, 0xFFFFFFFF, 0},
        {mutations::OtherSeal, 0, 1, 0},         {mutations::NoSeal, 0, 0, 0},          {mutations::ListByte, 0, 30, '0'},
        {mutations::StreamBit, 1, 9, 2},
        {mutations::DirectoryByte, 1, 1784859286, 0},  // the version resource's entry: not a Setup.exe of ours
    };
    for (const Mutation& m : cases) Judge(m);
    EXPECT_GT(wholeRuns, 0);
    EXPECT_GT(brokenRuns, 0);
}

// Changes drawn at random, the same every run.
TEST_F(VerifyDifferential, RandomChangesAgree) {
    std::mt19937 rng(2026);
    for (int i = 0; i < 160; ++i)
        Judge({static_cast<int>(rng() % mutations::KindCount), static_cast<unsigned>(rng()), static_cast<std::uint32_t>(rng()),
               static_cast<std::uint8_t>(rng())});
    EXPECT_GT(wholeRuns, 0);
    EXPECT_GT(brokenRuns, 0);
}

}  // namespace
