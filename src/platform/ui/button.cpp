#include "platform/ui/button.h"

namespace qb {

void ClickEvent::AddListener(std::function<void()> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void ClickEvent::RemoveAllListeners() {
    listeners_.clear();
}

void ClickEvent::Invoke() {
    // A listener may refill this very button (remove all, add new): run a snapshot.
    std::vector<std::function<void()>> snapshot = listeners_;
    for (auto& listener : snapshot) listener();
}

}  // namespace qb
