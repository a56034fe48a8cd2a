#pragma once

#include <filesystem>
#include <string>

namespace quibex {

// The sign-in page as handed to the web view. The view gets the page as text, not as a file,
// and then refuses fonts from local files: so the font travels inside the page as a data URI
// (left as it is when the font file is missing). The first `<html lang="en"
// data-theme="auto"` also gets `data-boot="app"`. Throws std::runtime_error when the page
// cannot be read.
std::string build_html(const std::filesystem::path& page, const std::filesystem::path& font);

// The same for the packaged page and font of the runtime resources.
std::string build_html();

}  // namespace quibex
