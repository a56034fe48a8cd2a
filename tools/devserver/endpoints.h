#pragma once

namespace quibex::devserver {

class Router;
struct Service;

// Below the base path: POST /api/upload/multiple.
void add_upload_endpoint(Router& router, Service& service);
// Below the base path: validate, profiles, initiate, token, deactivate; and GET /activate/<guid>.
void add_auth_endpoints(Router& router, Service& service);
// GET /software/<name> from the release folder.
void add_release_endpoints(Router& router, Service& service);
// /__control/... for tests.
void add_control_endpoints(Router& router, Service& service);

}  // namespace quibex::devserver
