#pragma once
// What differs between a headless run and the game in a window, chosen once at start-up. The engine
// builds its systems from it, in frame order, when it is made; nothing is swapped afterwards, and
// game code never knows which platform runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb {

class Engine;
class System;
class InputSource;
class AudioBackend;
class RenderBackend;
class Services;

struct Platform {
    std::string name = "headless";
    /// Frame step 2's touches and keys; empty: scripted input.
    std::function<std::unique_ptr<InputSource>()> input;
    /// What audio sources play through; empty: the silent, recording back end.
    std::function<std::unique_ptr<AudioBackend>()> audio;
    /// What frames are drawn with; empty: the recording null back end.
    std::function<std::unique_ptr<RenderBackend>()> render;
    /// Advertising, analytics, game analytics, store review; empty: the simulated ones.
    std::function<std::unique_ptr<Services>(Engine&)> services;
    /// Hands an address to the browser; empty: addresses are only recorded.
    std::function<void(const std::string&)> openUrl;
    /// Buzzes the device for this many milliseconds; empty: nothing vibrates (a desktop).
    std::function<void(int)> vibrate;
    /// Keeps the screen from dimming (true) or lets it (false); empty: the screen is left alone.
    std::function<void(bool)> keepScreenOn;
    /// Writes the game's files to lasting storage after each replacement (a browser keeps them in
    /// memory); empty: they are on a disk already.
    std::function<void()> flushStorage;
    /// Systems after the engine's own, in frame order: a window's presentation, a frame source.
    std::vector<std::function<std::unique_ptr<System>(Engine&)>> systems;
};

/// Scripted input, silent audio, simulated services; addresses are recorded, never opened.
Platform HeadlessPlatform();

}  // namespace qb
