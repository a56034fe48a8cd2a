#pragma once

#include <httplib.h>

namespace quibex::devserver {

// Drops the connection that carries `req` with a TCP reset, without any answer, so that the
// client sees a transport failure rather than an HTTP status. The descriptor stays open (the
// HTTP library still owns and closes it); only the connection is gone. Returns false when the
// connection could not be found.
bool reset_connection(const httplib::Request& req);

}  // namespace quibex::devserver
