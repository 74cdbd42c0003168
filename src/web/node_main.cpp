// The game's logic compiled to WebAssembly and run under Node, on the real file system: a recorded
// run played back, to see that the browser build plays a desktop recording identically and what a
// frame costs there.
//   node --no-experimental-fetch build/web/quenbrook-node.js replay FILE [--resources DIR]
#include <cstdio>
#include <cstring>
#include <string>

#include "main/options.h"

int main(int argc, char** argv) {
    qb::CommonOptions options;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--resources") == 0 && i + 1 < argc) {
            options.resourceDir = argv[++i];
        } else if (i == 1 && std::strcmp(argv[i], "replay") == 0) {
            continue;
        } else if (file.empty() && argv[i][0] != '-' && argc > 1 && std::strcmp(argv[1], "replay") == 0) {
            file = argv[i];
        } else {
            file.clear();
            break;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: quenbrook-node replay FILE [--resources DIR]\n");
        return 2;
    }
    return qb::RunReplay(options, file);
}
