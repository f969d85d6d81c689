#include <cstdio>

int main()
{
    std::puts("Vovud AI Chat 0.12.4");
    return 0;
}
