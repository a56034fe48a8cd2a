/*
 * Runs the update window as a process of its own, from command line to exit status. The info file
 * is read first, then configuration, texts and client are gathered into one request, and
 * show_window blocks until the window has closed. Failures are treated by stage: an unreadable
 * info file or a failing window passes its exception on, while trouble during the set-up in
 * between only leaves the window without a client. Progress goes to a separate start-up log,
 * because regular logging is set up only midway.
 */
#include "ui/update/update_window_process.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "common/path_text.h"
#include "config/config_store.h"
#include "config/store_texts.h"
#include "logging/init_logging.h"
#include "platform/runtime_layout.h"
#include "update/base_update_client.h"
#include "update/create_update_client.h"
#include "update/manifest_update_client.h"

namespace quibex {

namespace fs = std::filesystem;

void append_child_startup_log(const fs::path& info_file, const std::optional<fs::path>& temp_dir,
                              const std::string& line) {
    // A stream that cannot be opened fails silently here, since stream exceptions are off by
    // default; the catch is for path and string operations that throw.
    try {
        fs::path log_path;
        std::error_code ec;
        const fs::path temp = temp_dir ? *temp_dir : fs::temp_directory_path(ec);
        // For u.json the log is u.json.child_startup.log in the temporary folder, or next to the
        // info file when no such folder is found. Joining native strings keeps file names in the
        // platform's own encoding.
        if (!ec && !temp.empty())
            log_path =
                temp / (info_file.filename().native() + fs::path(".child_startup.log").native());
        else
            log_path = fs::path(info_file.native() + fs::path(".child_startup.log").native());
        // Opened and closed again for each line, so a line has left the stream's buffer before the
        // next step can fail.
        std::ofstream out(log_path, std::ios::binary | std::ios::app);
        out << "[UPDATE-CHILD] " << line << "\n";
    } catch (const std::exception&) {
    }
}

void remove_update_info_file(const fs::path& info_file) {
    std::error_code ec;
    fs::remove(info_file, ec);
}

namespace {

std::string argument_list(const std::vector<std::string>& args) {
    std::string text = "[";
    for (std::size_t i = 0; i < args.size(); ++i)
        text += (i == 0 ? "'" : ", '") + args[i] + "'";
    return text + "]";
}

std::optional<fs::path> info_file_argument(const std::vector<std::string>& args) {
    // Stops one short of the end: a trailing "--info-file" without a value counts as absent.
    // Writing i + 1 on the left also avoids the unsigned wrap of size() - 1 for an empty list. The
    // first occurrence wins.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--info-file")
            return utf8_path(args[i + 1]);
    return std::nullopt;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path_utf8(path));
    std::ostringstream text;
    // An empty file gives an empty string, which the JSON parser then rejects.
    text << in.rdbuf();
    return text.str();
}

std::shared_ptr<ConfigStore> default_config() {
    // The store must exist before logging starts, because it names the log folder.
    auto config = std::make_shared<ConfigStore>();
    init_logging(config->log_dir());
    return config;
}

}  // namespace

int run_from_cli(const std::vector<std::string>& args, std::ostream& out,
                 const UpdateWindowProcessServices& services) {
    const std::optional<fs::path> info_file = info_file_argument(args);
    if (!info_file)
        throw UpdateUsageError("the following arguments are required: --info-file");
    const auto child_log = [&](const std::string& line) {
        append_child_startup_log(*info_file, services.temp_dir, line);
    };
    child_log("starting; info_file=" + path_utf8(*info_file));
    const RuntimeLayout& layout = runtime_layout();
    child_log("executable=" + path_utf8(layout.executable));
    child_log("argv=" + argument_list(args));
    child_log("resource_dir=" + path_utf8(layout.base_dir));

    std::error_code ec;
    if (!fs::exists(*info_file, ec)) {
        child_log("missing info file: " + path_utf8(*info_file));
        out << "Missing info file: " << path_utf8(*info_file) << std::endl;
        return 2;
    }
    UpdateInfo info;
    try {
        // Parsed as ordered JSON so that the log can show the keys in file order. The reader takes
        // the plain json type, which sorts its keys, hence the round trip through text.
        const auto record = nlohmann::ordered_json::parse(read_all(*info_file));
        info = read_update_info(nlohmann::json::parse(record.dump()));
        child_log("info loaded; keys=" + update_info_keys(record));
    } catch (const std::exception& e) {
        child_log(std::string("failed reading info file: ") + e.what());
        throw;
    }

    UpdateWindowRequest request;
    request.info = std::move(info);
    request.info_file = *info_file;
    try {
        request.config = services.load_config ? services.load_config() : default_config();
        request.localizer = request.config ? open_texts(*request.config) : nullptr;
        request.client =
            services.create_client
                ? services.create_client(request.config)
                : std::shared_ptr<BaseUpdateClient>(create_update_client(request.config));
        if (!request.client)
            throw std::runtime_error("no update client for this platform");
        child_log("created update_client: " +
                  std::string(dynamic_cast<ManifestUpdateClient*>(request.client.get()) != nullptr
                                  ? "ManifestUpdateClient"
                                  : "BaseUpdateClient"));
    } catch (const std::exception& e) {
        child_log(std::string("failed to create update_client: ") + e.what());
        // Config and localizer keep whatever was set before the failure: if creating the client
        // threw, the window still has its translations; if loading the configuration threw, it has
        // neither.
        request.client.reset();
    }

    try {
        // Required, unlike the other services: an empty function throws std::bad_function_call,
        // which is then handled as a failed window.
        services.show_window(request);
    } catch (const std::exception& e) {
        child_log(std::string("dialog failed: ") + e.what());
        remove_update_info_file(*info_file);
        throw;
    }
    // Not before show_window has returned, as the request hands the window this path.
    remove_update_info_file(*info_file);
    return 0;
}

}  // namespace quibex
