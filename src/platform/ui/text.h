#pragma once
// A text label.
#include <string>

#include "platform/ui/graphic.h"

namespace qb {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
public:
    std::string text;
    /// In reference units of the canvas.
    int fontSize = 40;
    /// A font by resource path; empty: the renderer's default font.
    std::string font;
    /// One of the TextAnchor names ("UpperLeft" ... "LowerRight"); unknown names centre the text.
    std::string alignment = "MiddleCenter";

    static void Reflect(TypeBuilder<Text>& t) {
        ReflectGraphic(t);
        t.Field("text", &Text::text)
            .Field("fontSize", &Text::fontSize)
            .Field("font", &Text::font)
            .Field("alignment", &Text::alignment);
    }

    TextAnchor Alignment() const;
};

}  // namespace qb
