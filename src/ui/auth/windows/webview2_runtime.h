#pragma once

namespace quibex {

// Whether the Edge WebView2 runtime is installed, per machine or for this user.
bool webview2_runtime_installed();

}  // namespace quibex
