#pragma once

#include <iostream>

#include "app/command_line.h"

namespace quibex {

// Sign-in and sign-out for machines without a desktop: the same flows as the windows, with
// their progress as lines on the terminal. Exit status 0 on success, 2 otherwise.
int run_terminal_sign_in(const CommandLine& cl, std::ostream& out, std::ostream& err);
int run_terminal_sign_out(const CommandLine& cl, std::ostream& out, std::ostream& err);

// A trimmed address of the form local@domain.tld without blanks, or false.
bool is_plausible_email(const std::string& address);

}  // namespace quibex
