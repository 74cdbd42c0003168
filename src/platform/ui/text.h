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
    /// Where the text sits in its rectangle; scene files name it ("UpperLeft" ... "LowerRight").
    TextAnchor alignment = TextAnchor::MiddleCenter;

    static void Reflect(TypeBuilder<Text>& t) {
        ReflectGraphic(t);
        t.Field("text", &Text::text)
            .Field("fontSize", &Text::fontSize)
            .Field("font", &Text::font)
            .Field("alignment", &Text::alignment,
                   {{"UpperLeft", TextAnchor::UpperLeft},
                    {"UpperCenter", TextAnchor::UpperCenter},
                    {"UpperRight", TextAnchor::UpperRight},
                    {"MiddleLeft", TextAnchor::MiddleLeft},
                    {"MiddleCenter", TextAnchor::MiddleCenter},
                    {"MiddleRight", TextAnchor::MiddleRight},
                    {"LowerLeft", TextAnchor::LowerLeft},
                    {"LowerCenter", TextAnchor::LowerCenter},
                    {"LowerRight", TextAnchor::LowerRight}});
    }

    TextAnchor Alignment() const { return alignment; }
};

}  // namespace qb
