#include "standin/cli/cli.h"

int main(int argc, char **argv)
{
    return standin::runCommandLine(argc, argv);
}
