// Writes the design reference to standard output from its template, given
// as the one argument (docs/design.in.md).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "standin/reference/design_reference.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: hud-design-reference TEMPLATE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hud-design-reference: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::fputs(standin::reference::designDocument(text.str()).c_str(), stdout);
    return 0;
}
