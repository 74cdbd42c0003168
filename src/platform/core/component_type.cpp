#include "platform/core/component_type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/core/ref_copies.h"

namespace qb {

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

namespace detail {

void NoteRefMade(RefBase* ref) {
    activeRefCopies->live.insert(ref);
}
void NoteRefGone(RefBase* ref) {
    activeRefCopies->live.erase(ref);
}

}  // namespace detail

}  // namespace qb
