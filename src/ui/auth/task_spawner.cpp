/*
 * Starts each task on its own detached thread, which names itself and logs a std::exception that
 * the task lets out.
 */
#include "ui/auth/task_spawner.h"

#include <thread>

#include "logging/log.h"
#include "platform/thread_name.h"

namespace quibex {

TaskSpawner detached_threads() {
    return [](const std::string& name, std::function<void()> task) {
        std::thread([name, task = std::move(task)] {
            set_current_thread_name(name);
            // An exception leaving a thread's function would end the whole process through
            // std::terminate.
            try {
                task();
            } catch (const std::exception& e) {
                log::error("Thread {} failed: {}", name, e.what());
            }
        }).detach();
    };
}

}  // namespace quibex
