/*
 * Turns an alignment name into its TextAnchor through the name's index in a table, which must keep
 * the enum's order: "LowerLeft" at index 6 gives LowerLeft, and an unknown name gives
 * MiddleCenter.
 */
#include "platform/ui/text.h"

#include <array>
#include <string_view>

namespace qb {

TextAnchor Text::Alignment() const {
    static constexpr std::array<std::string_view, 9> NAMES = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                              "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                              "LowerLeft",  "LowerCenter",  "LowerRight"};
    for (size_t i = 0; i < NAMES.size(); ++i)
        if (alignment == NAMES[i]) return static_cast<TextAnchor>(i);
    return TextAnchor::MiddleCenter;
}

}  // namespace qb
