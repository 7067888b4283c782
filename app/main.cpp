#include <cstdio>

int main() {
    std::puts("Velmora: the windows are not built yet; the mesh core and its tests are.");
    return 0;
}
