#include <KestioCLI/KestioCLI.h>

int main(int argc, char **argv)
{
    return kestio::KestioCLI::main(argc, argv);
}
