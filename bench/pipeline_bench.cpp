// Staging 10 000 ready files, and counting pending files (scan_pending_files) over 100 000,
// on real files in a temp folder with the real lock test and the daily log file attached.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "config/config_store.h"
#include "fakes/fake_token_store.h"
#include "logging/init_logging.h"
#include "pipeline/file_processor.h"
#include "platform/linux/linux_platform_manager.h"
#include "temp_dir.h"

namespace quibex {
namespace {

namespace fs = std::filesystem;

// An upload root with `count` ready files (two minutes old, 1 KiB each) spread over five
// category folders, and a configuration store for it.
struct Setup {
    // The ini file is written before the store is built, because the store is pointed at it and
    // takes base_dir from there. Logging is started after that, since its folder comes from the
    // store. The document files come last, so the setup is complete before anything is measured.
    explicit Setup(int count) {
        const fs::path root = tmp.path() / "root";
        test::write_file(tmp.path() / "core" / "config.ini",
                         "[DIRECTORIES]\nbase_dir = " + root.string() + "\n");
        ConfigOptions options;
        options.platform_manager = std::make_shared<LinuxPlatformManager>(
            LinuxPlatformManager::Environment{tmp.path() / "home", tmp.path() / "xdg"});
        options.token_store = std::make_shared<FakeTokenStore>();
        options.config_file = tmp.path() / "core" / "config.ini";
        options.packaged = true;
        options.args = std::vector<std::string>{};
        // Each lookup answers "not set", so variables of the machine running the benchmark cannot
        // steer the configuration.
        options.getenv = [](const std::string&) { return std::nullopt; };
        options.locale_search = LocaleSearch{true, tmp.path() / "rt", tmp.path() / "rt"};
        config = std::make_shared<ConfigStore>(options);
        init_logging(config->log_dir());

        const std::string content(1024, 'x');
        // futimens takes the access time first and the modification time second; both lie 120 s
        // before now.
        const timespec aged[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
        for (int c = 0; c < 5; ++c) {
            const fs::path dir = root / "Upload Folders" / ("Category" + std::to_string(c));
            fs::create_directories(dir);
            directories.push_back(dir);
        }
        for (int i = 0; i < count; ++i) {
            // Files are dealt out in turn: number 7 goes to Category2, and 10 000 files make 2 000
            // per folder. The divisor must equal the number of folders created above, or the index
            // runs past the vector.
            const fs::path file = directories[static_cast<std::size_t>(i % 5)] /
                                  ("document-" + std::to_string(i) + ".pdf");
            // O_EXCL turns a name that already exists into an error instead of reusing the file.
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            // The times are set after the write, because writing would move the modification time
            // back to now. A failure stops the setup, so no run is measured on fewer files than it
            // claims.
            if (fd < 0 || ::write(fd, content.data(), content.size()) < 0 ||
                ::futimens(fd, aged) != 0 || ::close(fd) != 0) {
                throw std::runtime_error("cannot create " + file.string());
            }
        }
        ::sync();
    }
    // Declared first and therefore destroyed last: the store is released before the folder it
    // works in is removed.
    test::TempDir tmp;
    std::shared_ptr<ConfigStore> config;
    std::vector<fs::path> directories;
};

// Every iteration gets a fresh file tree, so no pass meets what an earlier pass did to the files.
// Only collect_ready_files runs on the clock.
void StageReadyFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<Setup>(count);
        FileProcessor processor(setup->config);
        state.ResumeTiming();
        const auto staged = processor.collect_ready_files(setup->directories);
        state.PauseTiming();
        if (static_cast<int>(staged.size()) != count)
            state.SkipWithError("not every file was staged");
        // The tree is deleted here while the clock is stopped; left to the end of the scope, the
        // deletion would count as staging time.
        setup.reset();
        state.ResumeTiming();
    }
    // Lets the library report files per second: 3 iterations of 10 000 make 30 000 items.
    state.SetItemsProcessed(state.iterations() * count);
}

// One tree serves all iterations, unlike in StageReadyFiles. The comparison with count in each
// pass also shows that scanning left the files where they were.
void ScanPendingFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Setup setup(count);
    FileProcessor processor(setup.config);
    for (auto _ : state) {
        if (processor.scan_pending_files(setup.directories) != count)
            state.SkipWithError("miscounted");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The iteration count is fixed because each pass is costly; without it the library would choose
// the number itself.
BENCHMARK(StageReadyFiles)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanPendingFiles)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quibex

BENCHMARK_MAIN();
