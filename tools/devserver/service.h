#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "activation_registry.h"
#include "profile_settings.h"
#include "received_log.h"
#include "reject_rules.h"
#include "request_journal.h"
#include "script_book.h"
#include "stop_signal.h"
#include "token_store.h"

namespace quibex::devserver {

struct ServiceConfig {
    std::filesystem::path data_dir;
    std::string base_path;  // "" or "/name...", without a trailing slash
    std::string root_url;   // scheme://127.0.0.1:port, known once the port is bound
    std::optional<std::filesystem::path> release_dir;
    bool auto_approve = false;
};

// Everything the endpoints share. Data folder layout:
//   received/     accepted files, below their relative folder path
//   incoming/     file parts while they stream in
//   tokens.json   known bearer tokens
//   activations.log  one line per activation link handed out
struct Service {
    Service(ServiceConfig config, StopSignal& stop);

    std::filesystem::path received_dir() const { return config.data_dir / "received"; }
    std::filesystem::path incoming_dir() const { return config.data_dir / "incoming"; }

    ServiceConfig config;
    StopSignal& stop;
    TokenStore tokens;
    ActivationRegistry activations;
    ProfileSettings profile;
    ScriptBook scripts;
    RejectRules rejections;
    ReceivedLog received;
    RequestJournal requests;
};

// Creates the data folder layout and removes parts left by a server that was killed mid-upload.
void prepare_data_dir(const std::filesystem::path& data_dir);

}  // namespace quibex::devserver
