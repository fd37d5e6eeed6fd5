// Placeholder until the demo content exists: refuses rather than writing an empty disk.
#include <cstdio>

int main() {
    std::puts("error: the demo disk is not available in this build yet");
    return 1;
}
