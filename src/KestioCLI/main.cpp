#include <cstdio>

int main()
{
    std::printf("{\"version\":\"%s\"}\n", KESTIO_VERSION);
    return 0;
}
