// Media that mavo-media makes of the demo's product file and payload are
// the bytes they were before the formats were one room: every packed file,
// the lists and Setup.exe (the tests' stand-in program, with the product
// block, the version resource and the seal that mavo-media writes into it),
// each by its SHA-256 as sha256sum gives it.
#include "tests/support/our_program.h"
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(MediaBytes, TheDemosMediaAreTheBytesTheyWere) {
    const std::string src = MAVO_SOURCE_DIR;
    const fs::path root = fs::temp_directory_path() / ("formats-media-bytes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "payload");
    for (const char* f : {"mavo.ico", "readme.txt"}) fs::copy_file(src + "/demo-product/" + f, root / "payload" / f);
    std::ofstream(root / "payload" / "mavo.exe", std::ios::binary) << "MZ stand-in\n";
    std::ofstream(root / "Setup.exe", std::ios::binary) << tiny::TinyProgram();
    ToolRun r = RunCommand("python3 '" + src + "/demo-product/make_lessons.py' '" + (root / "lessons").string() +
                           "' >/dev/null && cp '" + (root / "lessons" / "lesson01.dat").string() + "' '" +
                           (root / "payload").string() + "/'");
    ASSERT_EQ(r.code, 0) << r.output;
    r = RunCommand("'" MAVO_MEDIA_EXE "' --payload '" + (root / "payload").string() + "' --out '" +
                   (root / "media").string() + "' --setup '" + (root / "Setup.exe").string() + "' --product '" + src +
                   "/demo-product/product.toml' 2>&1");
    ASSERT_EQ(r.code, 0) << r.output;
    r = RunCommand("cd '" + (root / "media").string() +
                   "' && sha256sum Setup.exe lesson01.daZ mavo.exZ mavo.icZ readme.txZ setup.crc setup.inf");
    // Setup.exe's product block carries the demo's catalogue lines (winget's
    // licence name, description, locale, moniker); without them the file is
    // 74b65eb3e7367be1efdfdee7f1bfb7ea70557ad6a7737966f92fcb7fb17be19f, the
    // bytes it was before they existed.
    EXPECT_EQ(r.output,
              "42804b57e4074f013fc1bbdc32de26414ff7ff77209c7e766dbc5ac761e61b63  Setup.exe\n"
              "0eaf66bdd437e3d1a618c244ac2c69da43a2a54bbd85668789a5e94800a8a7ab  lesson01.daZ\n"
              "7472dedfbedd3360c2eead56e98b78fc8c9297fdaf45f6230608c36b19c9a2bc  mavo.exZ\n"
              "783c5c4444c4a539940651427ceeb9e4fcb471b26ff165a7645d11ff567f0a85  mavo.icZ\n"
              "705a84dff9a4edf64ce3601b5f6166cf946cfa621391dd32b7f34b9174d3ff19  readme.txZ\n"
              "78a5b7c5a103d885a0f1e71b12f0ae2cf0ec6c4d73490b57fe04629fa9521251  setup.crc\n"
              "0fdf5e8c15b00c400c97dd01feb1bb77e11db9676df01ab1925007936a7e64d9  setup.inf\n");
    fs::remove_all(root);
}

}  // namespace
