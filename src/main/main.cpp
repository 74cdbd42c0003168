// quenbrook: the game and its developer commands.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "main/options.h"

int main(int argc, char** argv) {
    CLI::App app{"Quenbrook: a runner that builds its way to the finish line"};
    qb::CommonOptions options;
    app.add_option("--data-dir", options.dataDir, "Where the save file lives");
    app.add_option("--resources", options.resourceDir, "The resource directory (default: beside the executable)");
    app.add_option("--os", options.operatingSystem, "Act as this operating system, for example \"Windows 10\"");
    app.add_flag("--32bit", options.force32Bit, "Act as a 32-bit process");

    int frames = 600;
    CLI::App* sim = app.add_subcommand("sim", "Run the game headless")->fallthrough();
    sim->add_option("--frames", frames, "How many frames of 1/60 s to run")->check(CLI::NonNegativeNumber);
    std::string capture;
    sim->add_option("--capture", capture, "After the run, write a capture of the last frame to this PNG file");

    CLI::App* save = app.add_subcommand("save", "Inspect the save file")->require_subcommand(1)->fallthrough();
    CLI::App* saveShow = save->add_subcommand("show", "Print the stored record as JSON")->fallthrough();

    CLI11_PARSE(app, argc, argv);

    if (saveShow->parsed()) return qb::RunSaveShow(options);
    if (app.got_subcommand(sim) || app.get_subcommands().empty()) return qb::RunSim(options, frames, capture);
    return 0;
}
