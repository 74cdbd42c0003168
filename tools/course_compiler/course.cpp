#include "course_compiler/course.h"

#include "course_compiler/limits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <tuple>

namespace qb::course {

namespace {

constexpr float LANE = 3;  // course width
constexpr float BRICK_SPACING = 0.6f;
constexpr float COIN_SPACING = 1.0f;
constexpr float TURN_MARKER_LEAD = -0.35f;  // the runner turns on the spot where it touches its marker
// The finish area, from the start of the finish ramp.
constexpr float RAMP = 3, LINE_AT = 1, ZONE = 3;
constexpr const char* ZONES[] = {"X1", "X2", "X3", "X4", "X5", "X10"};
constexpr float AREA = RAMP + ZONE * 6;
// A runner that falls this far below the rim of a gap cannot come back: the run ends there.
constexpr float DEAD_BELOW = 0.6f, PIT_BELOW = 1.5f;
// A runner that let go of its ladder 0.6 before the wall falls about 0.75 on its way there.
constexpr float LADDER_CLEARANCE = 1.0f;
// How far past the far side of a corner a runner that missed its turn is caught.
constexpr float CORNER_SKIRT = 4;
// A sliding obstacle covers this much of the course's width at a time.
constexpr float SLIDER_WIDTH = 1.2f;

struct Vec2 {
    float x = 0, z = 0;
};
// Heading 0 is +z, 90 is +x and -90 is -x. Rounding removes the tiny remainder sin and cos leave
// at quarter turns, so a straight run keeps its other coordinate exactly; it also means only
// multiples of 90 give a usable direction.
Vec2 Forward(int heading) {
    return {static_cast<float>(std::lround(std::sin(heading * M_PI / 180))),
            static_cast<float>(std::lround(std::cos(heading * M_PI / 180)))};
}
Vec2 Right(int heading) {
    return Forward(heading + 90);
}

// The space an item takes up, used only to find overlaps: from and to count from the start of its
// run, left and right from the centre line, with left negative.
struct Item {
    std::string what;
    float from, to, left, right;  // along the run and across it
    int line;
};

struct Run {
    Vec2 start;
    int heading = 0;
    float s = 0, length = 0, top = 0;
    int line = 0;
    std::vector<Item> items;
    bool gap = false;  // no ground: only coins hang over it, where a floor takes the runner
};

class Layout {
public:
    Layout(std::string file, int level) : file_(std::move(file)) { course_.level = level; }

    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw CourseError(file_ + ":" + std::to_string(line) + ": " + what);
    }

    void Element(int line, const std::vector<std::string>& w) {
        line_ = line;
        const std::string& e = w[0];
        if (finished_) Fail(line, "'" + e + "' after the finish: the finish ends the course");
        Feature(w);
        if (e == "run") {
            Args(w, 2, 2);
            AddRun(Length(w[1], 0.5f, 200));
        } else if (e == "gap") {
            Args(w, 2, 2);
            float length = Length(w[1], 0.3f, 6);
            EndRun();
            gaps_.push_back({s_, s_ + length});
            ++course_.counts.gaps;
            Pit(length);
            run_ = Run{.start = pos_,
                       .heading = heading_,
                       .s = s_,
                       .length = length,
                       .top = top_,
                       .line = line_,
                       .gap = true};
            Advance(length);
        } else if (e == "step" || e == "wall" || e == "drop") {
            Args(w, 2, 2);
            float h = e == "step"   ? Length(w[1], 0.1f, 0.5f)
                      : e == "wall" ? Length(w[1], 0.6f, 0.8f)
                                    : Length(w[1], 0.1f, 3);
            EndRun();
            // A stair rises about 0.6 for each metre run: it starts early enough to clear the step
            // when pressed late. A ladder rises on the spot: it is held until the runner, higher
            // than the wall, moves on over it, or is high enough to reach its top from where it
            // stands (at low frame rates the climb does not creep forward).
            if (e == "step") Hold("StairButton", s_ - StairLead(), s_ + 0.2f), ++course_.counts.steps;
            if (e == "wall")
                Hold("LadderButton", s_ - 0.6f, s_ - 0.2f, top_ + h + LADDER_CLEARANCE),
                    ++course_.counts.walls;
            top_ += e == "drop" ? -h : h;
        } else if (e == "turn") {
            Args(w, 2, 2);
            Turn(w[1]);
        } else if (e == "bricks" || e == "coins" || e == "obstacle" || e == "tutorial" || e == "hidebuild" ||
                   e == "highgravity") {
            AddItem(w);
        } else if (e == "finish") {
            Args(w, 1, 1);
            Finish();
        } else {
            Fail(line, "unknown element '" + e + "'");
        }
    }

    Course Done(int lastLine) {
        if (!finished_) Fail(lastLine, "the course has no finish line");
        EndRun();
        CatchFalls();
        // A beginner's level forgives a later press: its floor starts farther before the gap.
        const float lead = Beginner() ? 0.9f : 0.4f;
        for (const auto& [from, to] : gaps_) Hold("FloorButton", from - lead, to + 0.2f);
        std::stable_sort(course_.holds.begin(), course_.holds.end(),
                         [](const struct Hold& a, const struct Hold& b) { return a.from < b.from; });
        std::vector<struct Hold> ordered;
        for (struct Hold h : course_.holds) {
            if (!ordered.empty()) h.from = std::max(h.from, ordered.back().to);
            if (h.from < h.to) ordered.push_back(h);
        }
        course_.holds = ordered;
        return std::move(course_);
    }

private:
    /// The features a player meets, in order, so the levels' variety can be read and checked.
    void Feature(const std::vector<std::string>& w) {
        static const std::array<std::string, 6> FEATURES{"gap",  "step", "wall",
                                                         "drop", "turn", "highgravity"};
        std::string word = w[0];
        if (word == "obstacle")
            word = std::find(w.begin(), w.end(), "slide") != w.end() ? "slider" : "obstacle";
        else if (std::find(FEATURES.begin(), FEATURES.end(), word) == FEATURES.end())
            return;
        std::string& s = course_.counts.sequence;
        s += (s.empty() ? "" : " ") + word;
    }

    bool Beginner() const { return course_.level <= 5; }
    float StairLead() const { return Beginner() ? 2.0f : 1.4f; }

    // The limits count the element's own name, so an element with one value passes 2 and 2; the
    // message takes the name off again.
    void Args(const std::vector<std::string>& w, size_t min, size_t max) const {
        if (w.size() < min || w.size() > max)
            Fail(line_, "'" + w[0] + "' takes " +
                            (min == max ? std::to_string(min - 1)
                                        : std::to_string(min - 1) + " to " + std::to_string(max - 1)) +
                            " values, not " + std::to_string(w.size() - 1));
    }
    // The whole word must be a number, so "3m" is refused, and so is "+3", since from_chars takes
    // no plus sign. It does read "inf" and "nan", hence the isfinite test.
    float Number(const std::string& text) const {
        float v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
            Fail(line_, "'" + text + "' is not a number");
        return v;
    }
    float Length(const std::string& text, float min, float max) const {
        float v = Number(text);
        if (v < min || v > max) {
            std::ostringstream o;
            o << text << " is out of range " << min << " to " << max;
            Fail(line_, o.str());
        }
        return v;
    }

    Vec2 At(float along, float across = 0) const {
        Vec2 f = Forward(heading_), r = Right(heading_);
        return {pos_.x + f.x * along + r.x * across, pos_.z + f.z * along + r.z * across};
    }
    void Advance(float length) {
        pos_ = At(length);
        s_ += length;
    }

    // Makes a box along the x or z axis between two points, with y as the height of its centre.
    // One of the two differences is zero, so their sum is the length. From x -1.5 to -6.5 with
    // across 3, the centre is x -4, sx is 5 and sz is 3; along z the two sizes swap.
    Piece Box(std::string name, Vec2 from, Vec2 to, float across, float y, float height,
              Piece::Kind kind) const {
        Piece p{.name = std::move(name), .kind = kind, .line = line_, .heading = heading_};
        Vec2 c{(from.x + to.x) / 2, (from.z + to.z) / 2};
        float along = std::abs(to.x - from.x) + std::abs(to.z - from.z);
        bool onZ = std::abs(to.z - from.z) >= std::abs(to.x - from.x);
        p.x = c.x, p.z = c.z, p.y = y, p.sy = height;
        p.sx = onZ ? across : along;
        p.sz = onZ ? along : across;
        return p;
    }
    void Ground(const std::string& name, Vec2 from, Vec2 to, float top) {
        Piece p = Box(name, from, to, LANE, top - 0.5f, 1, Piece::Kind::Ground);
        if (from.x == to.x && from.z == to.z) return;
        course_.pieces.push_back(p);
    }

    /// Under a gap: a zone that ends the run of a runner that fell in, and a floor under it that
    /// stops the fall, so the camera that follows stays above the course.
    void Pit(float length) {
        const std::string n = std::to_string(course_.counts.gaps);
        course_.pieces.push_back(Box("DeadZone" + n, pos_, At(length), LANE + 2, top_ - DEAD_BELOW - 0.4f,
                                     0.8f, Piece::Kind::DeadZone));
        course_.pieces.push_back(
            Box("Pit" + n, pos_, At(length), LANE + 2, top_ - PIT_BELOW - 0.1f, 0.2f, Piece::Kind::Pit));
    }

    /// A runner that missed a turn, or left the course some other way, falls into a zone that ends
    /// its run, with a floor under it: beyond each corner, and under the whole course. A corner's
    /// zone that would reach into ground the runner walks on later is left out.
    void CatchFalls() {
        std::vector<Piece> kept;
        for (const Piece& skirt : skirts_) {
            bool clear = true;
            for (const Piece& g : course_.pieces) {
                if (g.kind != Piece::Kind::Ground) continue;
                const float gTop = g.y + g.sy / 2;
                clear &= std::abs(skirt.x - g.x) >= (skirt.sx + g.sx) / 2 ||
                         std::abs(skirt.z - g.z) >= (skirt.sz + g.sz) / 2 ||
                         skirt.y - skirt.sy / 2 >= gTop + 3 || skirt.y + skirt.sy / 2 <= g.y - g.sy / 2;
            }
            if (!clear) continue;
            kept.push_back(skirt);
            // Its floor, that stops the fall as a gap's pit does.
            Piece pit = skirt;
            pit.name = "PitCorner" + skirt.name.substr(std::string("DeadZoneCorner").size());
            pit.kind = Piece::Kind::Pit, pit.y = skirt.y - skirt.sy / 2 - 0.1f, pit.sy = 0.2f;
            kept.push_back(pit);
        }
        float lowest = 0, minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        for (const Piece& p : course_.pieces) {
            lowest = std::min(lowest, p.y - p.sy / 2);
            minX = std::min(minX, p.x - p.sx / 2), maxX = std::max(maxX, p.x + p.sx / 2);
            minZ = std::min(minZ, p.z - p.sz / 2), maxZ = std::max(maxZ, p.z + p.sz / 2);
        }
        course_.pieces.insert(course_.pieces.end(), kept.begin(), kept.end());
        constexpr float MARGIN = 20;
        Piece under{.name = "DeadZoneUnder",
                    .x = (minX + maxX) / 2,
                    .y = lowest - 2.5f,
                    .z = (minZ + maxZ) / 2,
                    .sx = maxX - minX + 2 * MARGIN,
                    .sy = 1,
                    .sz = maxZ - minZ + 2 * MARGIN,
                    .kind = Piece::Kind::DeadZone};
        course_.pieces.push_back(under);
        under.name = "PitUnder", under.kind = Piece::Kind::Pit, under.y -= 0.6f, under.sy = 0.2f;
        course_.pieces.push_back(under);
    }

    void AddRun(float length) {
        EndRun();
        run_ = Run{.start = pos_, .heading = heading_, .s = s_, .length = length, .top = top_, .line = line_};
        // The runner starts on the first run: ground behind it too.
        Vec2 from = course_.pieces.empty() ? At(-2) : pos_;
        Ground("Ground" + std::to_string(runs_++), from, At(length), top_);
        Advance(length);
    }
    // Closes the open run and checks its items against each other, which can wait until here
    // because no item can join it later. Comparing addresses takes each pair once, in script
    // order, so the later item is the one reported. Two items clash only if they overlap both
    // along and across the run; sharing an edge is allowed.
    void EndRun() {
        if (!run_) return;
        Run& r = *run_;
        for (const Item& a : r.items) {
            for (const Item& b : r.items) {
                if (&a == &b || a.line > b.line) continue;
                if (a.from < b.to && b.from < a.to && a.left < b.right && b.left < a.right && &a < &b)
                    Fail(b.line, b.what + " overlaps " + a.what + " of line " + std::to_string(a.line));
            }
        }
        run_.reset();
    }

    void Hold(const std::string& button, float from, float to, std::optional<float> above = {}) {
        course_.holds.push_back({button, from, to, above});
    }

    void Turn(const std::string& to) {
        int heading = 0;
        if (to == "left") {
            heading = heading_ - 90;
        } else if (to == "right") {
            heading = heading_ + 90;
        } else {
            std::string t = to.rfind('x', 0) == 0 ? to.substr(1) : to;
            static const std::array<std::string, 5> HEADINGS{"-180", "-90", "0", "90", "180"};
            if (std::find(HEADINGS.begin(), HEADINGS.end(), t) == HEADINGS.end())
                Fail(line_, "turn to '" + to +
                                "': a turn needs left, right or one of the headings -180, -90, 0, 90, 180");
            heading = std::stoi(t);
        }
        if (heading == heading_)
            Fail(line_, "turn to heading " + std::to_string(heading) + ": the course already runs that way");
        if (heading < -90 || heading > 90)
            Fail(line_, "turn to heading " + std::to_string(heading) +
                            ": the course may only run along +z, -x and +x");
        if (std::abs(heading - heading_) != 90)
            Fail(line_, "turn to heading " + std::to_string(heading) + ": a turn is a quarter turn");
        EndRun();
        // A square corner; the runner turns about its centre.
        Vec2 pivot = At(LANE / 2);
        Ground("Corner" + std::to_string(turns_), pos_, At(LANE), top_);
        skirts_.push_back(Box("DeadZoneCorner" + std::to_string(turns_), At(LANE), At(LANE + CORNER_SKIRT),
                              LANE + 2, top_ - DEAD_BELOW - 1.5f, 3, Piece::Kind::DeadZone));
        ++course_.counts.turns;
        std::string name = "Rot x" + std::to_string(heading) + " from" + std::to_string(heading_);
        Vec2 marker = At(LANE / 2 - TURN_MARKER_LEAD);
        Piece m = Box(name, At(LANE / 2 - TURN_MARKER_LEAD - 0.1f), At(LANE / 2 - TURN_MARKER_LEAD + 0.1f),
                      LANE, top_ + 0.5f, 1, Piece::Kind::Trigger);
        m.x = marker.x, m.z = marker.z;
        course_.pieces.push_back(m);
        if (std::find(course_.turnClips.begin(), course_.turnClips.end(), name) == course_.turnClips.end())
            course_.turnClips.push_back(name);
        ++turns_;
        s_ += LANE / 2;
        pos_ = pivot;
        course_.path.push_back({pivot.x, pivot.z});
        heading_ = heading;
        Advance(LANE / 2);
    }

    void AddItem(const std::vector<std::string>& w) {
        const std::string& e = w[0];
        if (!run_) Fail(line_, "'" + e + "' needs a run to stand on just before it");
        Run& r = *run_;
        if (r.gap && e != "coins")
            Fail(line_, "'" + e + "' cannot stand in the gap of line " + std::to_string(r.line) +
                            ": only coins hang over a gap");
        size_t i = 1;
        int count = 1;
        if (e == "bricks" || e == "coins") {
            if (w.size() < 2) Fail(line_, "'" + e + "' needs a count");
            float n = Number(w[1]);
            if (n < 1 || n > 100 || n != std::floor(n))
                Fail(line_, "'" + w[1] + "' is not a count from 1 to 100");
            count = static_cast<int>(n);
            i = 2;
        }
        float at = 0.5f;
        // Coins hang on the runner's line, at its waist, or `up` higher where a stair or a ladder
        // takes it: the runner cannot steer, so a coin anywhere else could never be taken.
        float up = 0;
        bool slides = false;
        for (; i < w.size(); ++i) {
            if (w[i] == "at" && i + 1 < w.size()) {
                at = Number(w[++i]);
            } else if (e == "coins" && w[i] == "up" && i + 1 < w.size()) {
                up = Length(w[++i], 0, 3);
            } else if (e == "obstacle" && w[i] == "slide") {
                slides = true;
            } else {
                Fail(line_, "'" + e + "' does not take '" + w[i] + "'");
            }
        }
        float spacing = e == "bricks" ? BRICK_SPACING : COIN_SPACING;
        float last = at + spacing * static_cast<float>(count - 1);
        Item item{e + " at " + Str(at), at - 0.1f, last + 0.1f, -LANE / 2, LANE / 2, line_};
        if (e == "bricks") item.left = -0.3f, item.right = 0.3f;
        if (e == "coins") item.left = -0.25f, item.right = 0.25f;
        if (e == "obstacle") item.from = at - 0.2f, item.to = at + 0.2f;
        if (at < 0 || last > r.length)
            Fail(line_, e + " at " + Str(at) + " to " + Str(last) + " does not fit on the run of line " +
                            std::to_string(r.line) + " (" + Str(r.length) + " long)");
        r.items.push_back(item);

        Vec2 f = Forward(r.heading), rt = Right(r.heading);
        auto place = [&](float along, float across) {
            return Vec2{r.start.x + f.x * along + rt.x * across, r.start.z + f.z * along + rt.z * across};
        };
        if (e == "bricks") {
            for (int k = 0; k < count; ++k) {
                Vec2 p = place(at + spacing * k, 0);
                course_.pieces.push_back({.name = "PickUp" + std::to_string(course_.bricks++),
                                          .x = p.x,
                                          .y = r.top + 0.4f,
                                          .z = p.z,
                                          .kind = Piece::Kind::PickUp,
                                          .line = line_});
            }
        } else if (e == "coins") {
            for (int k = 0; k < count; ++k) {
                Vec2 p = place(at + spacing * k, 0);
                ++course_.counts.coins;
                course_.pieces.push_back({.name = "diamond" + std::to_string(coins_++),
                                          .x = p.x,
                                          .y = r.top + 0.5f + up,
                                          .z = p.z,
                                          .sx = 0.25f,
                                          .sy = 0.25f,
                                          .sz = 0.25f,
                                          .kind = Piece::Kind::Coin,
                                          .line = line_});
            }
        } else if (e == "obstacle") {
            Piece p = Box("Obstacle" + std::to_string(obstacles_++), place(at - 0.2f, 0), place(at + 0.2f, 0),
                          slides ? SLIDER_WIDTH : LANE, r.top + 0.2f, 0.4f, Piece::Kind::Obstacle);
            p.slides = slides;
            course_.pieces.push_back(p);
            ++course_.counts.obstacles;
            course_.counts.sliding += slides;
            Hold("StairButton", r.s + at - 1.8f, r.s + at + 0.3f);
        } else {
            static const std::pair<const char*, const char*> NAMES[] = {
                {"tutorial", "Tutorial"}, {"hidebuild", "HideBuild"}, {"highgravity", "HighGravity"}};
            std::string name;
            for (auto [key, n] : NAMES)
                if (e == key) name = n;
            course_.pieces.push_back(Box(name, place(at - 0.1f, 0), place(at + 0.1f, 0), LANE, r.top + 0.5f,
                                         1, Piece::Kind::Trigger));
        }
    }

    void Finish() {
        EndRun();
        float ramp = s_;
        auto marker = [&](const std::string& name, float along, float y, float height, float thick,
                          Piece::Kind kind = Piece::Kind::Trigger) {
            course_.pieces.push_back(
                Box(name, At(along - thick / 2), At(along + thick / 2), LANE, y, height, kind));
        };
        Ground("FinishRamp", pos_, At(RAMP), top_);
        marker("FinishLine", LINE_AT, top_ + 0.5f, 1, 0.2f, Piece::Kind::FinishLine);
        course_.pieces.back().standAt = -0.5f;  // its gate, on the ramp
        marker("Confetti", LINE_AT + 0.3f, top_ + 0.5f, 1, 0.2f);
        marker("AfterOne", RAMP + 2, top_ + 0.5f, 1, 0.2f);
        const float floorTop = top_ - 4.2f;
        for (int k = 0; k < 6; ++k) {
            // The last zone stands tall: a runner that builds all the way to it walks into it.
            const float zoneTop = k == 5 ? top_ + 2 : top_ - 1.45f;
            course_.pieces.push_back(Box(ZONES[k], At(RAMP + ZONE * k), At(RAMP + ZONE * (k + 1)), LANE,
                                         (floorTop + zoneTop) / 2, zoneTop - floorTop, Piece::Kind::Trigger));
            course_.pieces.back().standAt = floorTop - course_.pieces.back().y;  // its pad, on the floor
        }
        Ground("FinishFloor", At(RAMP), At(AREA), floorTop);
        // The build buttons go only at the far end: behind the line the runner still builds.
        marker("HideBuild", AREA - 0.5f, top_ + 0.5f, 1, 0.2f);
        marker("LastBump", AREA, top_ - 3.2f, 2, 0.3f);
        marker("ConfettiStop", AREA + 0.5f, top_ - 3.2f, 2, 0.2f);
        course_.finish = ramp + LINE_AT;
        course_.counts.length = course_.finish;
        Hold("FloorButton", ramp + RAMP - 0.2f, ramp + AREA);
        Advance(AREA);
        course_.path.push_back({pos_.x, pos_.z});
        finished_ = true;
    }

    // The stream prints short numbers, 5.2 where std::to_string would give 5.200000, and the
    // refusal texts contain them in this form.
    static std::string Str(float v) {
        std::ostringstream o;
        o << v;
        return o.str();
    }

    std::string file_;
    Course course_;
    Vec2 pos_;
    int heading_ = 0;
    float s_ = 0, top_ = 0;
    int line_ = 0, runs_ = 0, turns_ = 0, coins_ = 0, obstacles_ = 0;
    bool finished_ = false;
    std::optional<Run> run_;
    std::vector<std::pair<float, float>> gaps_;
    std::vector<Piece> skirts_;

public:
    // Adds the path's first point. Call it once before the first element, or the path would begin
    // at the first turn.
    void Start() { course_.path.push_back({0, 0}); }
};

}  // namespace

Course Parse(std::string_view text, const std::string& file, int level) {
    CheckScriptLimits(text, file);
    Layout layout(file, level);
    layout.Start();
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty()) layout.Element(number, w);
    }
    return layout.Done(std::max(number, 1));
}

std::vector<Environment> ParsePalette(const nlohmann::json& palette, const std::string& file) {
    std::vector<Environment> out;
    auto fail = [&](const std::string& what) -> void { throw CourseError(file + ":1: " + what); };
    CheckPalette(palette, file);
    if (!palette.is_object() || !palette.contains("environments") || !palette["environments"].is_array())
        fail("the palette needs an 'environments' array");
    for (const auto& e : palette["environments"]) {
        Environment env;
        try {
            env.name = e.at("name").get<std::string>();
            env.ground = e.at("ground").get<std::vector<float>>();
            env.sky = e.at("sky").get<std::vector<float>>();
            env.fog = e.at("fog").get<std::vector<float>>();
            env.icon = e.at("icon").get<int>();
            if (e.contains("light")) env.light = e.at("light").get<std::vector<float>>();
            if (e.contains("ambient")) env.ambient = e.at("ambient").get<std::vector<float>>();
        } catch (const nlohmann::json::exception& ex) {
            fail("environment " + std::to_string(out.size() + 1) + ": " + ex.what());
        }
        for (const auto* c : {&env.ground, &env.sky, &env.fog, &env.light, &env.ambient})
            if (c->size() != 4) fail("environment " + env.name + ": a colour has four values");
        out.push_back(env);
    }
    if (out.size() != 6) fail("the palette has " + std::to_string(out.size()) + " environments, not 6");
    return out;
}

}  // namespace qb::course
