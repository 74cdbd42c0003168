// The connectivity check: one GET of the check page at start. Its result lives in `connected` and the
// log only; nothing in the game waits for it or acts on it.
#include <memory>

#include "game/singleton.h"
#include "platform/core/log.h"
#include "platform/sdk/services.h"

namespace qb {

void Singleton::CallCheckInternetConnection() {
    CheckInternetConnection();
}

Sequence Singleton::CheckInternetConnection() {
    // The address is a setting of the build; a build without one checks nothing.
    const std::string address = settings_.connectivityCheck;
    if (address.empty()) co_return;
    std::shared_ptr<const WebRequest> request = Services::Current().Web().Get(address);
    // A frame at a time rather than Until: with g++ 12, a lambda holding the request in the co_await
    // operand released it once too often (a fault of the compiler's coroutine temporaries).
    while (!request->IsDone()) co_await NextFrame{};
    connected = !request->IsError();
    Log::Info(connected ? "connectivity check: " + address + " answered"
                        : "connectivity check: " + address + " failed: " + request->Error());
}

}  // namespace qb
