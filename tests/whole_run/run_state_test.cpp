// A run after other runs in the same process, with ResetForRun between
// them, goes exactly as the same run goes first (under ctest, in a process
// of its own): the same events, device calls and frames, the same files,
// no memory held at the end.
#include "tests/whole_run/run_fixture.h"

#include "installer/installer_state.h"
#include "platform/engine.h"
#include "platform/file_faults.h"

#include <functional>
#include <map>

using setuprun::ClickAt;
using setuprun::Press;
using setuprun::Type;

namespace {

struct Outcome {
    int exitCode = -1;
    std::vector<std::string> events;
    std::vector<std::string> deviceLog;
    std::vector<std::size_t> frames;  // a hash of each presented frame
    std::map<std::string, std::string> files;  // below drive C, by path
    std::string destDir;
    std::int32_t trackedBytes = -1;
    DWORD clock = 0;
};

std::vector<std::size_t>* Frames = nullptr;

class RunState : public WholeRun {
protected:
    void SetUp() override {
        options = setuprun::Options{};
        WholeRun::SetUp();
        StandardPayload();
    }

    // The run compared: every default, the shortcut declined.
    void Defaults() {
        SetUp();
        options.boxScripts = {"wait 30\n" + Press("n")};
    }

    Outcome RunAndRecord() {
        std::vector<std::size_t> frames;
        Frames = &frames;
        options.pageActions["GraphicsCheckPage"] = [] {
            sim::SetPresentHandler([] {
                const std::vector<std::uint16_t>& f = sim::LastFrame();
                Frames->push_back(std::hash<std::string>{}(
                    std::string(reinterpret_cast<const char*>(f.data()), f.size() * sizeof f[0])));
            });
        };
        Outcome o;
        setuprun::Result r = Run();
        Frames = nullptr;
        o.exitCode = r.exitCode;
        o.events = r.events;
        o.deviceLog = sim::Log();
        o.frames = frames;
        for (const auto& e : fs::recursive_directory_iterator(driveC))
            o.files[e.path().lexically_relative(driveC).generic_string()] =
                e.is_regular_file() ? media::Read(e.path()) : "(folder)";
        o.destDir = DestDir;
        o.trackedBytes = TrackedBytes;
        o.clock = sim::Clock();
        return o;
    }
};

TEST_F(RunState, ARunAfterOthersGoesAsTheFirst) {
    Defaults();
    const Outcome first = RunAndRecord();
    ASSERT_EQ(first.exitCode, 0);
    ASSERT_EQ(first.events.back(), SuccessEvent);

    struct Before {
        const char* what;
        std::function<void(setuprun::Options&)> setUp;
    };
    std::string clear;
    for (int i = 0; i < 20; ++i) clear += Press("Back");
    const Before befores[] = {
        {"cancelled on the welcome page",
         [](setuprun::Options& o) { o.pageScripts["WelcomePage"] = ClickAt(WelcomeCancelX, WelcomeCancelY); }},
        {"timed out on the graphics check", [](setuprun::Options& o) { o.pageScripts.erase("GraphicsCheckPage"); }},
        {"other details and folder, the shortcut made",
         [&](setuprun::Options& o) {
             o.pageScripts["UserDetailsPage"] = clear + Type("ddaas") + Press("Tab") + Press("Tab") + Press("End") +
                                                Type("dd") + Press("Enter");
         }},
        {"cancelled while copying",
         [](setuprun::Options& o) {
             o.pageScripts["CopyFilesPage"] = ClickAt(CopyCancelX, CopyCancelY, 400);
         }},
        // Left over, the fault would end the next run when it makes its folder.
        {"a fault set for the folder of the next run",
         [](setuprun::Options& o) {
             o.pageScripts["UserDetailsPage"] = Press("Tab") + Press("Tab") + Press("End") + Type("dd") + Press("Enter");
             o.pageActions["UserDetailsPage"] = [] { FileFaultFolderCannotBeCreated("C:\\mavo"); };
         }},
    };
    for (const Before& b : befores) {
        SCOPED_TRACE(b.what);
        SetUp();
        b.setUp(options);
        Run();
        Defaults();
        const Outcome again = RunAndRecord();
        EXPECT_EQ(again.exitCode, first.exitCode);
        EXPECT_EQ(again.events, first.events);
        EXPECT_EQ(again.deviceLog, first.deviceLog);
        EXPECT_EQ(again.frames, first.frames);
        EXPECT_EQ(again.files, first.files);
        EXPECT_EQ(again.destDir, first.destDir);
        EXPECT_EQ(again.trackedBytes, 0);
        EXPECT_EQ(again.clock, first.clock);
    }
}

}  // namespace
