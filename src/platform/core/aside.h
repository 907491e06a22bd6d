// RunAside: start-up work on a worker thread (std::async), or on the calling
// thread when the system gives no thread to be had; then it is done when
// RunAside returns. Either way the future's get() waits for it and hands
// over its result, or what it threw.
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>

namespace engine {

template <class Work> auto RunAside(Work work) -> std::future<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    // Shared, not moved into std::async: when no thread can be had, async
    // has already moved its copy of the work out of `work`, and the work
    // done here would be a moved-from one (its captured texts and lists
    // empty).
    const auto shared = std::make_shared<Work>(std::move(work));
    try {
        return std::async(std::launch::async, [shared] { return (*shared)(); });
    } catch (const std::system_error&) {
        std::promise<Result> done;
        try {
            if constexpr (std::is_void_v<Result>) {
                (*shared)();
                done.set_value();
            } else {
                done.set_value((*shared)());
            }
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        return done.get_future();
    }
}

}  // namespace engine
