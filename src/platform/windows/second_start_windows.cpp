#include <windows.h>

#include <thread>

#include "platform/second_start.h"
#include "platform/windows/wide_text.h"

namespace quibex::platform {

namespace {

// A named auto-reset event in the session's namespace: it goes with the last handle, so a killed
// owner leaves nothing behind that a later start could mistake for a listener.
std::wstring event_name(const std::string& name) {
    return L"Local\\VorselQuibex-" + widen(name);
}

}  // namespace

void listen_for_second_start(const std::string& name, std::function<void()> on_second_start) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, event_name(name).c_str());
    if (event == nullptr)
        return;
    std::thread([event, on_second_start = std::move(on_second_start)] {
        while (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
            on_second_start();
    }).detach();
}

bool tell_running_instance(const std::string& name) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name(name).c_str());
    if (event == nullptr)
        return false;
    const bool told = SetEvent(event) != 0;
    CloseHandle(event);
    return told;
}

}  // namespace quibex::platform
