// RunAside: start-up work on a worker thread (std::async), or on the calling
// thread when the system gives no thread to be had; then it is done when
// RunAside returns. Either way the future's get() waits for it and hands
// over its result, or what it threw.
#pragma once

#include <exception>
#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace engine {

template <class Work> auto RunAside(Work work) -> std::future<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    try {
        return std::async(std::launch::async, std::move(work));
    } catch (const std::system_error&) {
        std::promise<Result> done;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                done.set_value();
            } else {
                done.set_value(work());
            }
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        return done.get_future();
    }
}

}  // namespace engine
