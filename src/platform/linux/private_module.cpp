/*
 * Loads a shared object found relative to the running executable and reports its entry point, or
 * the reason there is none. The first candidate that exists decides: if it fails to load, the next
 * is not tried.
 */
#include "platform/linux/private_module.h"

#include <dlfcn.h>

#include <filesystem>

#include "common/path_text.h"

namespace quibex {

namespace fs = std::filesystem;

PrivateModule load_private_module(const char* file_name, const char* entry_point) {
    PrivateModule result;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Here all three result fields stay empty.
    if (ec)
        return result;
    const fs::path dir = exe.parent_path();
    for (const auto& path :
         {dir / file_name, dir.parent_path() / "lib" / "vorsel-quibex" / file_name}) {
        if (!fs::exists(path, ec)) {
            result.looked_for += (result.looked_for.empty() ? "" : ", ") + path_utf8(path);
            continue;
        }
        // RTLD_NOW resolves every symbol here, so an undefined function shows up as a load error
        // instead of at its first call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            result.error = why != nullptr ? why : "cannot load " + path_utf8(path);
            return result;
        }
        result.entry = dlsym(handle, entry_point);
        if (result.entry == nullptr)
            result.error = path_utf8(path) + " has no " + entry_point;
        return result;
    }
    return result;
}

}  // namespace quibex
