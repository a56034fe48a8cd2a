#pragma once

namespace quibex {

// Whether the user prefers dark applications; any error counts as light. It only colours the
// window before the page paints (the page follows the system theme itself).
bool prefers_dark();

}  // namespace quibex
