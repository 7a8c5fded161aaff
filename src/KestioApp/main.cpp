#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Kestio %s\n", KESTIO_VERSION);
        return 0;
    }
    std::printf("Kestio %s: the studio window is not built yet.\n", KESTIO_VERSION);
    return 0;
}
