// Event: a list of callbacks called in subscription order. The list is
// copy-on-write: Subscribe and Unsubscribe replace it as a whole, and Raise
// walks the list it saw when it began, so a callback that subscribes or
// unsubscribes (itself or another) while the event is raised is safe; the
// change takes effect from the next Raise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// An operation without arguments or result, stored and called later.
using Callback = std::function<void()>;

// Identifies one subscription; 0 is never handed out.
using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    SubscriptionId Subscribe(Handler handler) {
        auto next = subscribers_ ? std::make_shared<List>(*subscribers_) : std::make_shared<List>();
        SubscriptionId id = ++lastId_;
        next->push_back({id, std::move(handler)});
        subscribers_ = std::move(next);
        return id;
    }

    // Removes one subscription; an unknown id changes nothing.
    void Unsubscribe(SubscriptionId id) {
        if (!subscribers_) return;
        auto next = std::make_shared<List>();
        next->reserve(subscribers_->size());
        for (const auto& s : *subscribers_)
            if (s.id != id) next->push_back(s);
        subscribers_ = next->empty() ? nullptr : std::move(next);
    }

    void Clear() { subscribers_.reset(); }

    // Calls every subscriber in subscription order; nothing when there is none.
    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = subscribers_;
        if (!snapshot) return;
        for (const auto& s : *snapshot) s.handler(args...);
    }

    std::size_t SubscriberCount() const { return subscribers_ ? subscribers_->size() : 0; }

private:
    struct Subscriber {
        SubscriptionId id;
        Handler handler;
    };
    using List = std::vector<Subscriber>;
    std::shared_ptr<const List> subscribers_;
    SubscriptionId lastId_ = 0;
};

}  // namespace engine
